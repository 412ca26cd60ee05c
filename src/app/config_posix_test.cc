#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "platform/env.h"
#include "platform/fs.h"

namespace app {
namespace {

int modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(ConfigPosixTest, FolderAndFileAreTheOwnersOnly) {
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string root = "/tmp/bl-config-mode-" + std::to_string(stamp);
  const std::string savedXdg = platform::getEnv("XDG_CONFIG_HOME");
  platform::setEnv("XDG_CONFIG_HOME", root + "/config");
  mode_t savedMask = umask(022);

  platform::KeyStore keys("boothline-now-playing-test-config-mode");
  saveConfig(keys, "", "https://boothline.app");
  EXPECT_EQ(modeOf(root + "/config/boothline"), 0700);
  EXPECT_EQ(modeOf(root + "/config/boothline/now-playing.json"), 0600);
  EXPECT_EQ(modeOf(root + "/config"), 0700) << "missing parents are made the same way";

  umask(savedMask);
  platform::setEnv("XDG_CONFIG_HOME", savedXdg);
  std::filesystem::remove_all(root);
}

// Saves into a fresh settings folder while the key store cannot be reached; returns the number
// of cases that went wrong, each told on standard error.
int saveWithoutAKeyStore() {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // the file before the save, if any
    std::string key;                    // the key saved
    std::string after;                  // the file after it
    bool lost;                          // whether the key is told lost
  };
  const std::string address = "https://x";
  const std::string clean = "{\n  \"key\": \"\",\n  \"site\": \"https://x\"\n}";
  const std::string kept = "{\n  \"key\": \"old-key\",\n  \"site\": \"https://x\"\n}";
  const std::vector<Case> cases = {
      {"no file: the key is not written in the clear", std::nullopt, "new-key", clean, true},
      {"the file holds the key already: it stays there", kept, "old-key", kept, false},
      {"the file holds another key: it stays as it was", kept, "new-key", kept, true},
      {"an older file's own form", R"({"key":"old-key"})", "old-key", kept, false},
      {"a refused key leaves the file", kept, "", clean, false},
      {"a file that does not read", "{\"key\":\"old-", "new-key", clean, true},
  };
  const platform::KeyStore keys("boothline-now-playing-test-config-unreachable");
  int failures = 0;
  const std::string root = std::filesystem::temp_directory_path() /
                           ("bl-config-nostore-" + std::to_string(getpid()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string config = root + "/" + std::to_string(i);
    platform::setEnv("XDG_CONFIG_HOME", config);
    if (c.before) {
      platform::makeFolders(config + "/boothline", 0700);
      platform::writeFile(configPath(), *c.before, 0600);
    }
    SaveProblems problems = saveConfig(keys, c.key, address);
    std::string file = platform::readFile(configPath()).value_or("(none)");
    bool ok = file == c.after && !problems.file && bool(problems.key) == c.lost &&
              (!problems.key || problems.key.message().rfind("Secret Service: ", 0) == 0);
    if (!ok) {
      ++failures;
      std::fprintf(stderr, "%s: file %s, key problem \"%s\", file problem \"%s\"\n", c.name,
                   file.c_str(), problems.key.message().c_str(),
                   problems.file.message().c_str());
    }
  }
  std::filesystem::remove_all(root);
  return failures;
}

// In a fresh process of its own (gtest's death-test machinery), since libsecret keeps its
// connection to the service for the life of a process.
TEST(ConfigPosixTest, AKeyTheKeyStoreRefusesIsNeverLostNorWrittenInTheClear) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/boothline-test-bus", 1);
        std::fflush(stderr);
        std::_Exit(saveWithoutAKeyStore() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace app
