#include <windows.h>

#include "platform/registry.h"
#include "platform/wide_win32.h"

namespace platform {

namespace {

// The text up to its first NUL: registry texts end with one, or more, or none.
std::wstring untilNul(std::wstring text) {
  if (const size_t nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
  return text;
}

// The text with its %VARIABLES% expanded; unknown ones stay as they are.
std::optional<std::wstring> expand(const std::wstring& text) {
  std::wstring out(text.size() + 1, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n =
        ExpandEnvironmentStringsW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (n == 0) return std::nullopt;
    if (n <= out.size()) return untilNul(std::move(out));
    out.assign(n, L'\0');  // a variable longer than the room left: try again with enough
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> userRegistryText(const std::string& key, const std::string& name) {
  const std::wstring wkey = widen(key);
  const std::wstring wname = widen(name);
  constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  // The value may grow between asking its size and reading it: then ask again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, wkey.c_str(), wname.c_str(), kFlags, &type, nullptr,
                     &bytes) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, wkey.c_str(), wname.c_str(), kFlags,
                                        &type, value.data(), &bytes);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return std::nullopt;
    value = untilNul(std::move(value));
    if (type != REG_EXPAND_SZ) return narrow(value);
    const std::optional<std::wstring> expanded = expand(value);
    if (!expanded) return std::nullopt;
    return narrow(*expanded);
  }
  return std::nullopt;
}

}  // namespace platform
