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
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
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
  DWORD room = static_cast<DWORD>(size / 3);
  if (room < 2) return 0;
  std::wstring wide(room, L'\0');
  DWORD start = 0;
  if (pendingHigh) {
    wide[0] = pendingHigh;
    pendingHigh = 0;
    start = 1;
  }
  DWORD n = 0;
  if (!ReadConsoleW(h, wide.data() + start, room - start, &n, nullptr)) return 0;
  if (start == 0 && n == 0) return 0;
  wide.resize(start + n);
  if (wide[0] == 0x1A) return 0;  // Ctrl+Z: the end of input, as the C runtime reads it
  if (wide.size() > 1 && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) {
    pendingHigh = wide.back();
    wide.pop_back();
  }
  std::string utf8 = narrow(wide);
  std::memcpy(buffer, utf8.data(), utf8.size());
  return utf8.size();
}

}  // namespace platform
