#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// A console gets the text as UTF-16 (right whatever its code page); a file or pipe gets the
// bytes exactly.
void writeAll(DWORD which, std::string_view text) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || text.empty()) return;
  if (isConsole(h)) {
    std::wstring wide = widen(text);
    const wchar_t* p = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
      DWORD written = 0;
      if (!WriteConsoleW(h, p, left, &written, nullptr) || written == 0) return;
      p += written;
      left -= written;
    }
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

// A high surrogate that ended one console read, kept for the next.
wchar_t pendingHigh = 0;

}  // namespace

void setUpConsole() {
  // The code pages stay as found: the console is written and read in UTF-16 (WriteConsoleW,
  // ReadConsoleW), and a changed code page would outlive the program in the DJ's window.
  SetConsoleTitleW(L"boothline now playing");
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void writeOut(std::string_view text) { writeAll(STD_OUTPUT_HANDLE, text); }

void writeErr(std::string_view text) { writeAll(STD_ERROR_HANDLE, text); }

std::size_t readIn(char* buffer, std::size_t size) {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || size == 0) return 0;
  if (!isConsole(h)) {
    DWORD n = 0;
    if (!ReadFile(h, buffer, static_cast<DWORD>(size), &n, nullptr)) return 0;
    return n;
  }
  // The console's own UTF-16, so that any character typed or pasted arrives whole. Each UTF-16
  // unit takes at most three bytes of UTF-8 (a surrogate pair four for two units).
  const DWORD room = static_cast<DWORD>(size / 3);
  if (room < 2) return 0;
  std::wstring wide(room, L'\0');
  // A console read that returns nothing is no end of input (only Ctrl+Z is): Ctrl+C cuts a read
  // short while the default handler ends the process. Read again a few times before giving up.
  for (int empty = 0; empty < 20;) {
    DWORD start = 0;
    if (pendingHigh) {
      wide[0] = pendingHigh;
      pendingHigh = 0;
      start = 1;
    }
    DWORD n = 0;
    if (!ReadConsoleW(h, wide.data() + start, room - start, &n, nullptr)) {
      if (GetLastError() != ERROR_OPERATION_ABORTED) return 0;
      n = 0;
    }
    std::wstring_view got(wide.data(), start + n);
    // Ctrl+Z at the start of a line ends the input, as the C runtime reads it.
    if (n > 0 && got[start] == 0x1A) return 0;
    if (!got.empty() && got.back() >= 0xD800 && got.back() <= 0xDBFF) {
      pendingHigh = got.back();
      got.remove_suffix(1);
    }
    if (got.empty()) {
      if (n == 0) {
        ++empty;
        Sleep(50);
      }
      continue;
    }
    std::string utf8 = narrow(got);
    std::memcpy(buffer, utf8.data(), utf8.size());
    return utf8.size();
  }
  return 0;
}

bool windowClosesWithProgram() {
  // Room for two: all that matters is whether another process shares the console.
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1 && isConsole(GetStdHandle(STD_INPUT_HANDLE));
}

}  // namespace platform
