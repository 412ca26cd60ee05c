/*
 * Exercises SystemFileReader on real files: reading pieces at offsets, following growth made by
 * another writer, telling files apart by identity, and refusing what is no regular file. Each test
 * gets a randomly named temporary folder, made by the fixture's constructor and removed with its
 * content by the destructor. Files are written through std::ofstream and opened again under the
 * same UTF-8 name.
 */
#include "platform/file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FileReaderTest : public ::testing::Test {
 protected:
  FileReaderTest() {
    dir_ = fs::temp_directory_path() / ("bl-reader-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  ~FileReaderTest() override { fs::remove_all(dir_); }

  // The path in UTF-8, as the program names files.
  std::string path(const std::string& name) const { return dir_.string() + pathSeparator() + name; }
  // char8_t input makes the library take the bytes as UTF-8; a plain std::string would be read in
  // the system's narrow encoding, which on Windows need not be UTF-8.
  static fs::path native(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
  }
  // The stream is a temporary, so the data is flushed and the file closed before this returns.
  void write(const std::string& name, const std::string& data, bool append = false) const {
    std::ofstream(native(path(name)), std::ios::binary | (append ? std::ios::app : std::ios::trunc))
        << data;
  }
  // Cuts the buffer to what came, so a short read shows as a shorter string. A failed read fails
  // the test, which tells it from an empty one.
  static std::string readAt(const FileReader& f, uint64_t offset, size_t n) {
    std::string out(n, '\0');
    const std::optional<size_t> got = f.ReadAt(offset, out.data(), n);
    EXPECT_TRUE(got);
    out.resize(got.value_or(0));
    return out;
  }

  fs::path dir_;
};

TEST_F(FileReaderTest, ReadsPiecesWhileTheFileGrows) {
  write("Caf\xC3\xA9.m3u", "#EXTM3U\n");
  std::unique_ptr<FileReader> f = SystemFileReader::Open(path("Caf\xC3\xA9.m3u"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->size(), 8u);
  EXPECT_EQ(readAt(*f, 1, 3), "EXT");
  EXPECT_EQ(readAt(*f, 6, 100), "U\n");
  // At the end and past it a read succeeds with no bytes.
  EXPECT_EQ(readAt(*f, 8, 10), "");
  EXPECT_EQ(readAt(*f, 100, 10), "");

  write("Caf\xC3\xA9.m3u", "#EXTVDJ:\n", true);  // another writer appends while it is open
  // 8 bytes from before and 9 appended; the size is asked anew, not kept from the opening.
  EXPECT_EQ(f->size(), 17u);
  EXPECT_EQ(readAt(*f, 8, 100), "#EXTVDJ:\n");
}

TEST_F(FileReaderTest, IdentityFollowsTheFileNotTheName) {
  write("a.m3u", "one\n");
  write("b.m3u", "two\n");
  FileIdentity a;
  {
    const auto first = SystemFileReader::Open(path("a.m3u"));
    const auto again = SystemFileReader::Open(path("a.m3u"));
    const auto b = SystemFileReader::Open(path("b.m3u"));
    ASSERT_TRUE(first && again && b);
    EXPECT_EQ(first->identity(), again->identity());
    EXPECT_NE(first->identity(), b->identity());
    a = first->identity();
  }
  // Replaced by renaming another file over it: a new identity under the old name. (Windows
  // refuses to replace a file while it is open, so the readers are closed first.)
  write("c.tmp", "one\n");
  fs::rename(native(path("c.tmp")), native(path("a.m3u")));
  const auto replaced = SystemFileReader::Open(path("a.m3u"));
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced->identity(), a);
}

TEST_F(FileReaderTest, OnlyRegularFilesOpen) {
  fs::create_directories(native(path("folder.m3u")));
  EXPECT_FALSE(SystemFileReader::Open(path("folder.m3u")));
  EXPECT_FALSE(SystemFileReader::Open(path("missing.m3u")));
}

}  // namespace
}  // namespace platform
