#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/config.h"
#include "platform/env.h"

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

}  // namespace
}  // namespace app
