#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace platform {
namespace {

TEST(FsPosixTest, CreatesWithTheGivenModes) {
  // A name of its own: the suites of several builds may run at once.
  std::string root = std::filesystem::temp_directory_path() /
                     ("bl-fs-modes-" + std::to_string(std::random_device{}()));
  std::filesystem::remove_all(root);
  mode_t old = umask(022);
  ASSERT_EQ(makeFolders(root + "/boothline", 0700).message(), "");
  ASSERT_TRUE(writeFile(root + "/boothline/f.json", "{}", 0600));
  umask(old);
  struct stat st;
  ASSERT_EQ(stat((root + "/boothline").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((root + "/boothline/f.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::filesystem::remove_all(root);
}

// A FIFO is listed as what it is, without opening it; a link gives what it points to.
TEST(FsPosixTest, ListsFilesFollowingLinks) {
  const std::string root = std::filesystem::temp_directory_path() /
                           ("bl-fs-list-links-" + std::to_string(std::random_device{}()));
  std::filesystem::remove_all(root);
  ASSERT_EQ(makeFolders(root, 0700).message(), "");
  ASSERT_TRUE(writeFile(root + "/target", "123", 0600));
  std::filesystem::create_symlink(root + "/target", root + "/link.m3u");
  std::filesystem::create_symlink(root + "/gone", root + "/dangling.m3u");
  ASSERT_EQ(mkfifo((root + "/fifo.m3u").c_str(), 0600), 0);
  std::vector<FolderFile> files;
  ASSERT_EQ(listFolder(root, files).message(), "");
  std::map<std::string, FolderFile> byName;
  for (const FolderFile& f : files) byName[f.name] = f;
  EXPECT_EQ(byName.size(), 3u);  // the dangling link cannot be queried
  EXPECT_TRUE(byName["link.m3u"].regular);
  EXPECT_EQ(byName["link.m3u"].size, 3u);
  EXPECT_FALSE(byName["fifo.m3u"].regular);
  EXPECT_TRUE(byName["target"].regular);
  std::filesystem::remove_all(root);
}

// What is no regular file reads as one that cannot be read, at once: a FIFO without a writer
// would hold a blocking open for ever, /dev/zero would fill all memory.
TEST(FsPosixTest, ReadFileRefusesWhatIsNoRegularFileWithoutBlocking) {
  const std::string root = std::filesystem::temp_directory_path() /
                           ("bl-fs-read-special-" + std::to_string(std::random_device{}()));
  ASSERT_EQ(makeFolders(root, 0700).message(), "");
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", root + "/zero");
  std::filesystem::create_symlink(root + "/fifo", root + "/to-fifo");
  ASSERT_EQ(makeFolders(root + "/folder", 0700).message(), "");
  for (const char* name : {"/fifo", "/zero", "/to-fifo", "/folder"}) {
    SCOPED_TRACE(name);
    const Result<std::optional<std::string>> got = readFile(root + name, 1 << 20);
    EXPECT_EQ(got.value, std::nullopt);
    EXPECT_EQ(got.error.message(), "open \"" + root + name + "\": not a regular file");
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace platform
