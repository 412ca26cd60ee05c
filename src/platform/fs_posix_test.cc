#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs.h"

namespace platform {
namespace {

TEST(FsPosixTest, CreatesWithTheGivenModes) {
  std::string root = std::filesystem::temp_directory_path() / "bl-fs-modes";
  std::filesystem::remove_all(root);
  mode_t old = umask(022);
  ASSERT_TRUE(makeFolders(root + "/boothline", 0700));
  ASSERT_TRUE(writeFile(root + "/boothline/f.json", "{}", 0600));
  umask(old);
  struct stat st;
  ASSERT_EQ(stat((root + "/boothline").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((root + "/boothline/f.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace platform
