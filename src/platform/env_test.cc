#include "platform/env.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Restores one environment variable when the test ends.
class SavedEnv {
 public:
  explicit SavedEnv(std::string name) : name_(std::move(name)), value_(getEnv(name_)) {}
  ~SavedEnv() { setEnv(name_, value_); }

 private:
  std::string name_, value_;
};

TEST(EnvTest, SetsReadsAndRemovesVariablesInUtf8) {
  SavedEnv saved("BL_ENV_TEST");
  setEnv("BL_ENV_TEST", "Caf\xC3\xA9");
  EXPECT_EQ(getEnv("BL_ENV_TEST"), "Caf\xC3\xA9");
  setEnv("BL_ENV_TEST", "");
  EXPECT_EQ(getEnv("BL_ENV_TEST"), "");
}

#ifdef _WIN32
TEST(EnvTest, FoldersComeFromUserProfileAndAppData) {
  SavedEnv home("USERPROFILE"), app("AppData");
  setEnv("USERPROFILE", "C:\\Users\\dj");
  setEnv("AppData", "C:\\Users\\dj\\AppData\\Roaming");
  EXPECT_EQ(homeFolder(), "C:\\Users\\dj");
  EXPECT_EQ(configFolder(), "C:\\Users\\dj\\AppData\\Roaming");
  setEnv("AppData", "");
  EXPECT_EQ(configFolder(), "");
  EXPECT_EQ(pathSeparator(), '\\');
}
#else
TEST(EnvTest, FoldersComeFromHomeAndXdgConfigHome) {
  SavedEnv home("HOME"), xdg("XDG_CONFIG_HOME");
  setEnv("HOME", "/home/dj");
  setEnv("XDG_CONFIG_HOME", "");
  EXPECT_EQ(homeFolder(), "/home/dj");
  EXPECT_EQ(configFolder(), "/home/dj/.config");
  setEnv("XDG_CONFIG_HOME", "/etc/dj");
  EXPECT_EQ(configFolder(), "/etc/dj");
  setEnv("XDG_CONFIG_HOME", "relative");  // only an absolute path counts
  EXPECT_EQ(configFolder(), "/home/dj/.config");
  setEnv("HOME", "");
  EXPECT_EQ(configFolder(), "");
  EXPECT_EQ(pathSeparator(), '/');
}
#endif

}  // namespace
}  // namespace platform
