#include <windows.h>
#include <shellapi.h>

#include "platform/command_line.h"
#include "platform/wide_win32.h"

namespace platform {

std::vector<std::string> commandLineArgs(int, char**) {
  std::vector<std::string> args;
  int n = 0;
  LPWSTR* wargs = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wargs) return args;
  for (int i = 1; i < n; ++i) args.push_back(narrow(wargs[i]));
  LocalFree(wargs);
  return args;
}

// Windows keeps the command line a process was started with apart from the process's own
// copy of it: rewriting that copy would hide nothing from other programs.
void hideArgument(std::size_t, std::size_t) {}

}  // namespace platform
