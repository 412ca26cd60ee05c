// Hidden typing on a real pseudo-terminal in place of standard input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/console_mode.h"

namespace platform {
namespace {

// A pseudo-terminal whose terminal end stands in for standard input during the test.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal_, 0);
    // The real standard input must be duplicated before dup2 replaces it, or TearDown would have
    // nothing to put back.
    savedIn_ = dup(STDIN_FILENO);
    dup2(terminal_, STDIN_FILENO);
  }
  void TearDown() override {
    dup2(savedIn_, STDIN_FILENO);
    close(savedIn_);
    close(terminal_);
    close(master_);
  }

  // Asks the terminal end directly, whatever standard input is at the time. A failed query gives
  // 0, which looks the same as echo off.
  tcflag_t localFlags() const {
    struct termios t;
    return tcgetattr(terminal_, &t) == 0 ? t.c_lflag : 0;
  }

  int master_ = -1;
  int terminal_ = -1;
  int savedIn_ = -1;
};

TEST_F(PtyTest, TypingIsHiddenWhileAliveAndShownAgainAfter) {
  const tcflag_t before = localFlags();
  ASSERT_TRUE(before & ECHO);
  {
    HiddenTyping hidden(true);
    EXPECT_TRUE(hidden.active());
    EXPECT_FALSE(localFlags() & ECHO);
    EXPECT_TRUE(localFlags() & ICANON) << "still read a line at a time";
    EXPECT_TRUE(localFlags() & ISIG) << "Ctrl+C still interrupts";

    // Typed text reaches the reader but is not shown on the terminal.
    ASSERT_EQ(write(master_, "secret-key\n", 11), 11);
    char got[64];
    ssize_t n = read(STDIN_FILENO, got, sizeof got);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "secret-key\n");
    // With nothing echoed a blocking read would hang the test; non-blocking, it returns -1 at
    // once, which the check below accepts.
    fcntl(master_, F_SETFL, O_NONBLOCK);
    n = read(master_, got, sizeof got);
    EXPECT_LE(n, 0) << "shown: " << std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  EXPECT_EQ(localFlags(), before);
}

TEST_F(PtyTest, NothingChangesUnlessWanted) {
  const tcflag_t before = localFlags();
  HiddenTyping hidden(false);
  EXPECT_FALSE(hidden.active());
  EXPECT_EQ(localFlags(), before);
}

TEST_F(PtyTest, AnInterruptPutsTheTerminalBackEndsThePromptsLineAndStillEndsTheProgram) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(out[1], STDOUT_FILENO);
      HiddenTyping hidden(true);
      if (!hidden.active() || (localFlags() & ECHO)) _exit(3);
      kill(getpid(), signal);
      _exit(4);  // not reached: the signal ends the process
    }
    close(out[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(localFlags() & ECHO) << "the terminal shows typing again";
    char said[8];
    const ssize_t n = read(out[0], said, sizeof said);
    close(out[0]);
    EXPECT_EQ(std::string(said, n > 0 ? static_cast<std::size_t>(n) : 0), "\n");
  }
}

// A pipe is no terminal, so the constructor returns before it touches any setting or signal.
TEST(HiddenTypingTest, PipedInputIsUnaffected) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int saved = dup(STDIN_FILENO);
  dup2(fds[0], STDIN_FILENO);
  {
    HiddenTyping hidden(true);
    EXPECT_FALSE(hidden.active());
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace platform
