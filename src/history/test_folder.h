#pragma once

// Test support: a real temporary folder, removed with everything in it at the end of the test.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "history/paths.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "text/time.h"

namespace history {

class TestFolder {
 public:
  TestFolder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("h4_") + (info ? info->name() : "test") + "_" +
                       std::to_string(std::random_device{}());
    path_ = joinPath({::testing::TempDir(), name});
    EXPECT_EQ(platform::systemEnv().MakeFolders(path_, 0700).message(), "");
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path_), ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }

  // The path of an entry inside, "/" separating the parts of `relative`.
  std::string at(const std::string& relative) const { return joinPath({path_, relative}); }

  void makeFolder(const std::string& relative) const {
    EXPECT_EQ(platform::systemEnv().MakeFolders(at(relative), 0700).message(), "");
  }

  // Writes the file and gives it the modification time.
  void write(const std::string& relative, const std::string& data, text::Time modified) const {
    const std::string file = at(relative);
    ASSERT_TRUE(platform::writeFile(file, data, 0600)) << file;
    setModified(file, modified);
  }

  static void setModified(const std::string& file, text::Time modified) {
    using namespace std::chrono;
    std::error_code error;
    std::filesystem::last_write_time(std::filesystem::path(file),
                                     file_clock::from_sys(sys_seconds{seconds{modified.sec}}),
                                     error);
    EXPECT_FALSE(error) << file << ": " << error.message();
  }

 private:
  std::string path_;
};

}  // namespace history
