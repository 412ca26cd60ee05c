#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>

#include "platform/console_mode.h"

namespace platform {
namespace {

// The signals that end the program by default from a terminal or its session; while typing is
// hidden, each first puts the terminal back and ends the prompt's line.
constexpr int kEnding[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The terminal's settings as found, and the signals' earlier handling; there is one hidden
// prompt at a time.
struct termios found;
struct sigaction earlier[std::size(kEnding)];
bool caught[std::size(kEnding)];

void restoreAndEnd(int signal) {
  tcsetattr(STDIN_FILENO, TCSANOW, &found);
  // The prompt's line ends, so that the shell's prompt does not run on after it.
  if (write(STDOUT_FILENO, "\n", 1) < 0) {
  }
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);  // taken as soon as this handler returns, the platform's default way
}

}  // namespace

HiddenTyping::HiddenTyping(bool wanted) {
  if (!wanted || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &found) != 0) return;
  struct sigaction handler = {};
  handler.sa_handler = restoreAndEnd;
  sigemptyset(&handler.sa_mask);
  for (int s : kEnding) sigaddset(&handler.sa_mask, s);
  for (std::size_t i = 0; i < std::size(kEnding); ++i) {
    caught[i] = false;
    if (sigaction(kEnding[i], nullptr, &earlier[i]) != 0) continue;
    if (earlier[i].sa_handler == SIG_IGN) continue;  // ignored before: stays ignored
    caught[i] = sigaction(kEnding[i], &handler, nullptr) == 0;
  }
  struct termios hidden = found;
  hidden.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
  active_ = tcsetattr(STDIN_FILENO, TCSANOW, &hidden) == 0;
  if (!active_) {
    for (std::size_t i = 0; i < std::size(kEnding); ++i) {
      if (caught[i]) sigaction(kEnding[i], &earlier[i], nullptr);
    }
  }
}

HiddenTyping::~HiddenTyping() {
  if (!active_) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &found);
  for (std::size_t i = 0; i < std::size(kEnding); ++i) {
    if (caught[i]) sigaction(kEnding[i], &earlier[i], nullptr);
  }
}

SteadyConsole::SteadyConsole() = default;

SteadyConsole::~SteadyConsole() = default;

}  // namespace platform
