#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"

namespace platform {
namespace {

// Puts one end of a pipe in place of a standard stream for the length of a test.
class StreamSwap {
 public:
  StreamSwap(int stream, int replacement) : stream_(stream), saved_(dup(stream)) {
    dup2(replacement, stream);
  }
  ~StreamSwap() {
    dup2(saved_, stream_);
    close(saved_);
  }

 private:
  int stream_;
  int saved_;
};

TEST(ConsolePosixTest, WritingToAClosedOutputDoesNotEndTheProgram) {
  setUpConsole();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // nobody reads: a write raises SIGPIPE unless it is ignored
  {
    StreamSwap swap(STDOUT_FILENO, fds[1]);
    writeOut("Now playing: nobody listens\n");
    writeErr("nor here\n");
  }
  close(fds[1]);
  SUCCEED() << "still running";
}

TEST(ConsolePosixTest, WriteAndReadWholeTexts) {
  int out[2], in[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(in), 0);
  const std::string line = "[9:05 pm] Café · Élodie…\n";
  {
    StreamSwap swap(STDOUT_FILENO, out[1]);
    writeOut(line);
  }
  close(out[1]);
  char got[256];
  ssize_t n = read(out[0], got, sizeof got);
  close(out[0]);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), line);

  ASSERT_EQ(write(in[1], "key\n", 4), 4);
  close(in[1]);
  {
    StreamSwap swap(STDIN_FILENO, in[0]);
    char buf[4096];
    EXPECT_EQ(std::string(buf, readIn(buf, sizeof buf)), "key\n");
    EXPECT_EQ(readIn(buf, sizeof buf), 0u) << "the end of input";
  }
  close(in[0]);
}

}  // namespace
}  // namespace platform
