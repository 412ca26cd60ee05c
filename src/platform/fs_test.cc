/*
 * Checks the calls of fs.h against real files, on every platform alike. Each test works in a
 * randomly named folder, made before it and removed after it. Files and folders are made with the
 * calls under test and looked at again through the reading, status and listing calls, so a fault
 * in one may show in the test of another. Error texts are compared whole where the words are the
 * program's own, and in part where the system's words follow.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include "platform/env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A limit of 1 MiB, far above what is written in the tests where the limit is not the point.
constexpr std::size_t kMost = 1 << 20;

class FsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("bl-fs-" + std::to_string(rd()));
    fs::create_directories(dir_);
    root_ = dir_.string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return root_ + pathSeparator() + name; }

  // The same folder twice: as a path for std::filesystem, and as the string that the calls under
  // test take.
  fs::path dir_;
  std::string root_;
};

TEST_F(FsTest, WritesAndReadsWholeFilesWithUtf8Names) {
  std::string name = path("Caf\xC3\xA9 \xE2\x80\xA6.txt");
  // The length is given because the data holds a NUL, where a plain C string would end. The line
  // ending and the byte 0xFF show that nothing is translated on the way.
  std::string data("a\0b\r\n\xFF", 6);
  ASSERT_TRUE(writeFile(name, data, 0600));
  EXPECT_EQ(readFile(name, kMost).value, data);
  ASSERT_TRUE(writeFile(name, "x", 0600));  // truncates
  EXPECT_EQ(readFile(name, kMost).value, "x");
  // The folder "no" does not exist, and writing a file does not make it.
  EXPECT_FALSE(writeFile(path("no") + pathSeparator() + "such", "x", 0600));
}

TEST_F(FsTest, ReadFileTellsAMissingFileFromAnUnreadableOne) {
  ASSERT_TRUE(writeFile(path("f"), "data", 0600));
  Result<std::optional<std::string>> got = readFile(path("f"), kMost);
  EXPECT_EQ(got.value, "data");
  EXPECT_FALSE(got.error);

  // A missing file and a missing folder above it are separate error codes on Windows; both must
  // come out as nothing without an error.
  for (const std::string& missing : {path("missing"), path("no") + pathSeparator() + "such"}) {
    SCOPED_TRACE(missing);
    got = readFile(missing, kMost);
    EXPECT_EQ(got.value, std::nullopt);
    EXPECT_FALSE(got.error) << got.error.message();
  }

  ASSERT_EQ(makeFolders(path("folder"), 0700).message(), "");
  got = readFile(path("folder"), kMost);
  EXPECT_EQ(got.value, std::nullopt);
  ASSERT_TRUE(got.error) << "a folder where the file should be cannot be read";
  // Only the quoted path is checked, since the words after it may differ between systems.
  EXPECT_NE(got.error.message().find("\"" + path("folder") + "\": "), std::string::npos)
      << got.error.message();
}

TEST_F(FsTest, ReadFileTakesAFileUpToItsLimitAndNoMore) {
  // 64 KiB is also the size of one piece in readFile, so these cases meet its edge: at the limit,
  // a full piece is followed by a read of one byte that finds nothing; a byte over, that same read
  // finds the byte and the file is refused.
  const struct {
    const char* name;
    std::size_t size, most;
    bool read;
    const char* tooLarge;  // the words of the error when it is not read
  } cases[] = {
      {"empty", 0, 16, true, ""},
      {"at the limit", 64 << 10, 64 << 10, true, ""},
      {"a byte over", (64 << 10) + 1, 64 << 10, false, "larger than 64 KiB"},
      {"far over", 3 << 20, 64 << 10, false, "larger than 64 KiB"},
      {"a limit of bytes", 11, 10, false, "larger than 10 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = path(c.name);
    const std::string data(c.size, 'x');
    ASSERT_TRUE(writeFile(name, data, 0600));
    const Result<std::optional<std::string>> got = readFile(name, c.most);
    if (c.read) {
      EXPECT_EQ(got.value, data);
      EXPECT_FALSE(got.error) << got.error.message();
    } else {
      EXPECT_EQ(got.value, std::nullopt);
      // The message gives the limit, not the file's size, which is not known once reading stops
      // early.
      EXPECT_EQ(got.error.message(), "read \"" + name + "\": " + c.tooLarge);
    }
  }
}

TEST_F(FsTest, ReplaceFileSwapsTheWholeContent) {
  const std::string name = path("now-playing.json");
  // An Error is true when there is one, so false means success. The first content is longer than
  // the second, so any rest of it would show in the next read.
  ASSERT_FALSE(replaceFile(name, "first, and longer", 0600));
  EXPECT_EQ(readFile(name, kMost).value, "first, and longer");
  ASSERT_FALSE(replaceFile(name, "second", 0600));
  EXPECT_EQ(readFile(name, kMost).value, "second");
  std::vector<FolderFile> entries;
  ASSERT_EQ(listFolder(root_, entries).message(), "");
  ASSERT_EQ(entries.size(), 1u) << "no temporary file is left beside it";

  // A folder in the file's place cannot be replaced: it stays, the error names the path.
  const std::string taken = path("taken");
  ASSERT_EQ(makeFolders(taken, 0700).message(), "");
  // By the time the folder refuses to be replaced, the temporary file has been written in full, so
  // this is the case that shows whether it is cleaned up.
  Error error = replaceFile(taken, "x", 0600);
  ASSERT_TRUE(error);
  EXPECT_NE(error.message().find(taken), std::string::npos) << error.message();
  EXPECT_TRUE(fileStatus(taken)->isFolder);
  ASSERT_EQ(listFolder(root_, entries).message(), "");
  EXPECT_EQ(entries.size(), 2u) << "the temporary file is removed after a failure";

  // No folder to write in: nothing is written.
  error = replaceFile(path("no") + pathSeparator() + "f", "x", 0600);
  ASSERT_TRUE(error);
  // It fails at making the temporary file, so the error speaks of creating, not of replacing.
  EXPECT_EQ(error.message().rfind("create \"", 0), 0u) << error.message();
}

TEST_F(FsTest, MakesNestedFoldersAndReportsStatus) {
  std::string nested = path("a") + pathSeparator() + "b" + pathSeparator() + "c";
  ASSERT_EQ(makeFolders(nested, 0700).message(), "");
  EXPECT_EQ(makeFolders(nested, 0700).message(), "");  // already there
  auto st = fileStatus(nested);
  ASSERT_TRUE(st);
  EXPECT_TRUE(st->isFolder);

  // A file in the way, at the end or on the way: the error names the path it stopped at.
  ASSERT_TRUE(writeFile(path("f"), "x", 0600));
  // For a file at the end of the path the system says only that the name exists; the check after
  // the loop finds that it is no folder.
  EXPECT_EQ(makeFolders(path("f"), 0700).message(), "create \"" + path("f") + "\": not a folder");
  const std::string under = path("f") + pathSeparator() + "g";
  // "f" passes as existing, so the error comes one step later, at "g", in the system's words.
  EXPECT_EQ(makeFolders(under, 0700).message().rfind("create \"" + under + "\": ", 0), 0u)
      << makeFolders(under, 0700).message();
  auto fst = fileStatus(path("f"));
  ASSERT_TRUE(fst);
  EXPECT_FALSE(fst->isFolder);
  EXPECT_FALSE(fileStatus(path("missing")));
}

TEST_F(FsTest, ReportsModificationTimes) {
  ASSERT_TRUE(writeFile(path("old.m3u"), "", 0600));
  auto when = fs::file_time_type::clock::now() - std::chrono::hours(30);
  fs::last_write_time(dir_ / "old.m3u", when);
  auto st = fileStatus(path("old.m3u"));
  ASSERT_TRUE(st);
  // The file clock may count from another epoch than the system clock, so the age is compared
  // instead of the raw times.
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  // 30 hours are 108000 seconds; a minute is allowed for a slow run and coarse time stamps.
  EXPECT_NEAR(static_cast<double>(now - st->modified.sec), 30 * 3600, 60);
}

TEST_F(FsTest, ListsFilesWithKindSizeAndModificationTime) {
  ASSERT_TRUE(writeFile(path("b.m3u"), "12345", 0600));
  ASSERT_TRUE(writeFile(path("Caf\xC3\xA9.m3u"), "", 0600));
  // A folder named like a playlist: the kind must come from the file system, not from the name.
  ASSERT_EQ(makeFolders(path("c.m3u"), 0700).message(), "");
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(30);
  fs::last_write_time(dir_ / "b.m3u", when);
  std::vector<FolderFile> files;
  ASSERT_EQ(listFolder(root_, files).message(), "");
  // A listing has no promised order. Sorted by bytes, the capital "C" comes before "b" and "c".
  std::sort(files.begin(), files.end(),
            [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "Caf\xC3\xA9.m3u");
  EXPECT_TRUE(files[0].regular);
  EXPECT_FALSE(files[0].isFolder);
  EXPECT_EQ(files[0].size, 0u);
  EXPECT_EQ(files[1].name, "b.m3u");
  EXPECT_TRUE(files[1].regular);
  EXPECT_EQ(files[1].size, 5u);
  // Listing and status query must agree exactly on the time.
  EXPECT_EQ(files[1].modified, fileStatus(path("b.m3u"))->modified);
  EXPECT_EQ(files[2].name, "c.m3u");
  EXPECT_FALSE(files[2].regular);
  EXPECT_TRUE(files[2].isFolder);

  // What a list held before goes.
  ASSERT_EQ(makeFolders(path("empty"), 0700).message(), "");
  ASSERT_EQ(listFolder(path("empty"), files).message(), "");
  EXPECT_TRUE(files.empty());
  // Filled again, so that the failing call below has something to clear.
  ASSERT_EQ(listFolder(root_, files).message(), "");
  const Error missing = listFolder(path("missing"), files);
  EXPECT_EQ(missing.message().rfind("list \"" + path("missing") + "\": ", 0), 0u)
      << missing.message();
  EXPECT_TRUE(files.empty());
}

}  // namespace
}  // namespace platform
