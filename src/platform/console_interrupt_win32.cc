#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/console_interrupt.h"

namespace platform {
namespace {

// The one slot: a flag the handler sets, and an auto-reset event that wakes the waiting thread.
std::atomic<bool> pending{false};
HANDLE notice = nullptr;

// Windows runs the handler on a thread of its own. Every notice ends the run, so that thread
// waits for the end instead of returning: a thread that is still ending itself while the process
// ends can hold the process up (under Wine long enough for it to be killed, exit status lost).
BOOL WINAPI onConsoleEvent(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  pending.store(true);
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
  const ULONGLONG deadline =
      GetTickCount64() + static_cast<ULONGLONG>(timeout.count() < 0 ? 0 : timeout.count());
  for (;;) {
    if (pending.exchange(false)) {
      // The event may still be set for this notice: clear it, so that it wakes no later wait.
      WaitForSingleObject(notice, 0);
      return true;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    // A minute at a time at most: the milliseconds left fit a DWORD, and never read as INFINITE.
    WaitForSingleObject(notice, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 60'000)));
  }
}

bool ConsoleInterrupt::Pending() { return pending.load(); }

}  // namespace platform
