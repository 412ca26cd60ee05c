/*
 * Runs a table of configuration and home folders through settingsFolder and settingsFile on a fake
 * Env, checking which base wins and that both come back empty-handed without one.
 */
#include "app/settings_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/fake_env.h"

namespace app {
namespace {

TEST(SettingsFolderTest, TheFirstAbsoluteOfTheConfigurationAndHomeFoldersElseNone) {
#ifdef _WIN32
  // Absolute paths and separators differ by platform, so the expected values are built from these.
  const std::string config = "C:\\Users\\dj\\AppData\\Roaming", home = "C:\\Users\\dj";
  const std::string sep = "\\";
#else
  const std::string config = "/home/dj/.config", home = "/home/dj";
  const std::string sep = "/";
#endif
  const struct {
    const char* name;
    std::string config, home;
    std::optional<std::string> want;
  } cases[] = {
      {"the configuration folder", config, home, config + sep + "boothline"},
      {"else the home folder", "", home, home + sep + "boothline"},
      {"a relative configuration folder is none", "config", home, home + sep + "boothline"},
      {"neither", "", "", std::nullopt},
      {"neither absolute", "config", "." + sep + "dj", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::FakeEnv env;
    env.config = c.config;
    env.home = c.home;
    EXPECT_EQ(settingsFolder(env), c.want);
    // With "/home/dj" as the base the file is "/home/dj/boothline/plays.json"; without a base it
    // is empty, not a bare "plays.json".
    EXPECT_EQ(settingsFile(env, "plays.json"), c.want ? *c.want + sep + "plays.json" : "");
  }
}

}  // namespace
}  // namespace app
