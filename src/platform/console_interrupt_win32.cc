#include <windows.h>

#include "platform/console_interrupt.h"

namespace platform {
namespace {

// An auto-reset event is the one slot: setting it twice leaves one notice.
HANDLE notice = nullptr;

// Windows runs the handler on a thread of its own. Every notice ends the run, so that thread
// waits for the end instead of returning: a thread that is still ending itself while the process
// ends can hold the process up (under Wine long enough for it to be killed, exit status lost).
BOOL WINAPI onConsoleEvent(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  SetEvent(notice);
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void ConsoleInterrupt::Start() {
  if (notice) return;
  notice = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (notice) SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool ConsoleInterrupt::Wait(std::chrono::milliseconds timeout) {
  if (!notice) return false;
  DWORD ms = timeout.count() <= 0 ? 0 : static_cast<DWORD>(timeout.count());
  return WaitForSingleObject(notice, ms) == WAIT_OBJECT_0;
}

}  // namespace platform
