/*
 * Reads and writes the standard streams directly through their descriptors, repeating calls that a
 * signal cut short.
 */
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace platform {
namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // The rest of the text is dropped silently; with SIGPIPE ignored, a reader that has gone ends
    // here.
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void setUpConsole() { signal(SIGPIPE, SIG_IGN); }

void writeOut(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void writeErr(std::string_view text) { writeAll(STDERR_FILENO, text); }

std::size_t readIn(char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    // A read error is reported as 0, just like the end of input.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

bool windowClosesWithProgram() { return false; }

}  // namespace platform
