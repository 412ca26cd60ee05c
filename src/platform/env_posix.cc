#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/env.h"
#include "platform/known_folders.h"

namespace platform {

std::string processVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

std::string homeFolderOf(Env& env) { return env.GetEnv("HOME"); }

std::string configFolderOf(Env& env) {
  std::string xdg = env.GetEnv("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = homeFolderOf(env);
  return home.empty() ? "" : home + "/.config";
}

namespace {

// The XDG_DOCUMENTS_DIR line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents", or an
// absolute path, in double quotes with backslash escapes; as in the shell, the last such line
// counts. Empty when the file has none.
std::string userDirsDocuments(Env& env, const std::string& file) {
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
  std::istringstream in(env.ReadFile(file).value_or(""));
  std::string line, value;
  while (std::getline(in, line)) {
    if (line.rfind(kKey, 0) != 0) continue;
    value.clear();
    for (size_t i = kKey.size(); i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
  }
  return value;
}

}  // namespace

std::string documentsFolderOf(Env& env) {
  std::string dir = env.GetEnv("XDG_DOCUMENTS_DIR");
  const std::string config = configFolderOf(env);
  if (dir.empty() && !config.empty()) dir = userDirsDocuments(env, config + "/user-dirs.dirs");
  const std::string home = homeFolderOf(env);
  if (dir == "$HOME" || dir.rfind("$HOME/", 0) == 0) dir = home.empty() ? "" : home + dir.substr(5);
  // Only an absolute path counts; one that is the home folder itself means "none".
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty() || dir[0] != '/' || dir == home) return "";
  return dir;
}

char pathSeparator() { return '/'; }

std::vector<std::string> commandLineArgs(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace platform
