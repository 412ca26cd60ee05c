#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/env.h"
#include "platform/known_folders.h"
#include "platform/wide_win32.h"

namespace platform {

std::string processVariable(const std::string& name) {
  std::wstring wname = widen(name);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(n);
  return narrow(value);
}

std::string homeFolderOf(Env& env) { return env.GetEnv("USERPROFILE"); }

std::string configFolderOf(Env& env) { return env.GetEnv("AppData"); }

std::string documentsFolderOf(Env&) {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) {
    folder = narrow(path);
  }
  CoTaskMemFree(path);  // owed even when the call fails
  return folder;
}

char pathSeparator() { return '\\'; }

}  // namespace platform
