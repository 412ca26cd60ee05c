/*
 * Checks on a real file system that a save leaves the settings folder and file open to their owner
 * alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/config.h"
#include "testing/fake_env.h"

namespace app {
namespace {

int modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(ConfigPosixTest, FolderAndFileAreTheOwnersOnly) {
  const std::string root = "/tmp/bl-config-mode-" + std::to_string(std::random_device()());
  testing_support::FakeEnv env;
  env.config = root + "/config";
  // Fixed so that the result does not depend on the caller's mask: under 077 even a file asked for
  // with 0666 would come out as 0600 and pass.
  mode_t savedMask = umask(022);

  saveConfig(env, {"", "https://boothline.app", std::nullopt, ""});
  EXPECT_EQ(modeOf(root + "/config/boothline"), 0700);
  EXPECT_EQ(modeOf(root + "/config/boothline/now-playing.json"), 0600);
  EXPECT_EQ(modeOf(root + "/config"), 0700) << "missing parents are made the same way";

  umask(savedMask);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace app
