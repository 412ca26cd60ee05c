#include <windows.h>

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/env.h"
#include "platform/wide_win32.h"

namespace platform {

std::string getEnv(const std::string& name) {
  std::wstring wname = widen(name);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(n);
  return narrow(value);
}

void setEnv(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(widen(name).c_str(), value.empty() ? nullptr : widen(value).c_str());
}

std::string homeFolder() { return getEnv("USERPROFILE"); }

std::string configFolder() { return getEnv("AppData"); }

std::string documentsFolder() {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) {
    folder = narrow(path);
  }
  CoTaskMemFree(path);  // owed even when the call fails
  return folder;
}

char pathSeparator() { return '\\'; }

std::vector<std::string> commandLineArgs(int, char**) {
  std::vector<std::string> args;
  int n = 0;
  LPWSTR* wargs = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wargs) return args;
  for (int i = 1; i < n; ++i) args.push_back(narrow(wargs[i]));
  LocalFree(wargs);
  return args;
}

}  // namespace platform
