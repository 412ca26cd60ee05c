#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/console_interrupt.h"

namespace platform {
namespace {

// The one slot: a flag the handler sets, and a pipe that wakes the waiting thread.
std::atomic<bool> pending{false};
int wakeRead = -1;
int wakeWrite = -1;

// The longest single wait of poll, in milliseconds.
constexpr int64_t kLongestStep = 60'000;

void onInterrupt(int) {
  int saved = errno;
  if (!pending.exchange(true)) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(wakeWrite, &byte, 1);
  }
  errno = saved;
}

}  // namespace

void ConsoleInterrupt::Start() {
  if (wakeRead >= 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  wakeRead = fds[0];
  wakeWrite = fds[1];
  struct sigaction sa = {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

bool ConsoleInterrupt::Wait(std::chrono::milliseconds timeout) {
  if (wakeRead < 0) return false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pending.load()) {
      char buf[16];
      while (read(wakeRead, buf, sizeof buf) > 0) {
      }
      pending.store(false);
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd p = {wakeRead, POLLIN, 0};
    // Round up so that a wait never ends a little before its deadline; a long wait goes a
    // minute at a time, so that the milliseconds fit poll's int.
    poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), kLongestStep)) + 1);
  }
}

bool ConsoleInterrupt::Pending() { return pending.load(); }

}  // namespace platform
