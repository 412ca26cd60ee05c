#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/absolute_path.h"
#include "platform/env.h"
#include "platform/known_folders.h"
#include "platform/wide_win32.h"

namespace platform {

std::string processVariable(const std::string& name) {
  std::wstring wname = widen(name);
  // This call returns the size with the terminating null, the next one the length without it: 5
  // and then 4 for a value of four characters. The resize drops the extra one.
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(n);
  return narrow(value);
}

namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = narrow(path);
  CoTaskMemFree(path);  // owed even when the call fails
  return folder;
}

}  // namespace

std::string homeFolderOf(Env& env) {
  return absoluteFolder(env.GetEnv("USERPROFILE"), [] { return knownFolder(FOLDERID_Profile); });
}

std::string configFolderOf(Env& env) {
  return absoluteFolder(env.GetEnv("AppData"), [] { return knownFolder(FOLDERID_RoamingAppData); });
}

std::string documentsFolderOf(Env&) { return knownFolder(FOLDERID_Documents); }

char pathSeparator() { return '\\'; }

}  // namespace platform
