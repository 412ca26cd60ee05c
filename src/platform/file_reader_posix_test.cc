#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/file_reader.h"

namespace platform {
namespace {

// A FIFO with no writer would hold a blocking open for ever; it must be refused at once.
TEST(FileReaderPosixTest, AFifoIsRefusedWithoutBlocking) {
  const std::string dir = std::filesystem::temp_directory_path() /
                          ("bl-fifo-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/2025-03-01.m3u";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(SystemFileReader::Open(fifo));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform
