#include <windows.h>

#include "platform/console_mode.h"

namespace platform {
namespace {

static_assert(kConsoleEchoInput == ENABLE_ECHO_INPUT);
static_assert(kConsoleInsertMode == ENABLE_INSERT_MODE);
static_assert(kConsoleQuickEditMode == ENABLE_QUICK_EDIT_MODE);
static_assert(kConsoleExtendedFlags == ENABLE_EXTENDED_FLAGS);

// The console input and the mode to put back: one hidden prompt at a time, one loop.
HANDLE promptInput = nullptr;
DWORD promptRestore = 0;
HANDLE loopInput = nullptr;
DWORD loopRestore = 0;

// The console input handle and its mode, when standard input is a console.
bool consoleInput(HANDLE* input, DWORD* mode) {
  *input = GetStdHandle(STD_INPUT_HANDLE);
  return *input != nullptr && *input != INVALID_HANDLE_VALUE && GetConsoleMode(*input, mode);
}

// Runs before the default handling of Ctrl+C, Ctrl+Break or closing the window, which then
// ends the process as always (FALSE: not handled here).
BOOL WINAPI restoreOnInterrupt(DWORD) {
  SetConsoleMode(promptInput, promptRestore);
  // The prompt's line ends, so that the shell's prompt does not run on after it.
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "\r\n", 2, &written, nullptr);
  return FALSE;
}

}  // namespace

HiddenTyping::HiddenTyping(bool wanted) {
  DWORD found = 0;
  if (!wanted || !consoleInput(&promptInput, &found)) return;
  const ConsoleInputModes modes = consoleInputModes(found);
  promptRestore = modes.restore;
  if (!SetConsoleCtrlHandler(restoreOnInterrupt, TRUE)) return;
  active_ = SetConsoleMode(promptInput, modes.prompt) != FALSE;
  if (!active_) SetConsoleCtrlHandler(restoreOnInterrupt, FALSE);
}

HiddenTyping::~HiddenTyping() {
  if (!active_) return;
  SetConsoleMode(promptInput, promptRestore);
  SetConsoleCtrlHandler(restoreOnInterrupt, FALSE);
}

SteadyConsole::SteadyConsole() {
  DWORD found = 0;
  if (!consoleInput(&loopInput, &found)) return;
  const ConsoleInputModes modes = consoleInputModes(found);
  loopRestore = modes.restore;
  active_ = SetConsoleMode(loopInput, modes.loop) != FALSE;
}

SteadyConsole::~SteadyConsole() {
  if (active_) SetConsoleMode(loopInput, loopRestore);
}

}  // namespace platform
