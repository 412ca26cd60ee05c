#include <windows.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/fs.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

// What is no file on disk reads as one that cannot be read, at once: a named pipe whose server
// never writes would hold a read for ever, a device gives what it likes.
TEST(FsWin32Test, ReadFileRefusesWhatIsNoFileOnDiskWithoutBlocking) {
  const std::string pipe = "\\\\.\\pipe\\bl-fs-read-" + std::to_string(std::random_device{}());
  const HANDLE server = CreateNamedPipeW(widen(pipe).c_str(), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  for (const std::string& path : {pipe, std::string("\\\\.\\NUL")}) {
    SCOPED_TRACE(path);
    const Result<std::optional<std::string>> got = readFile(path, 1 << 20);
    EXPECT_EQ(got.value, std::nullopt);
    EXPECT_EQ(got.error.message(), "open \"" + path + "\": not a regular file");
  }
  CloseHandle(server);
}

}  // namespace
}  // namespace platform
