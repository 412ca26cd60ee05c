#include <windows.h>

#include "platform/system_error.h"
#include "platform/wide_win32.h"

namespace platform {

std::string systemMessageForLastError() {
  const DWORD code = GetLastError();
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (n == 0) {
    n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  }
  std::string text = n ? narrow(std::wstring_view(buffer, n)) : "";
  if (buffer) LocalFree(buffer);
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return text;
}

}  // namespace platform
