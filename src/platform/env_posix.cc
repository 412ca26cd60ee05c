#include <cstdlib>
#include <string_view>

#include "platform/env.h"
#include "platform/known_folders.h"
#include "platform/user_dirs.h"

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

std::string documentsFolderOf(Env& env) {
  std::string dir = env.GetEnv("XDG_DOCUMENTS_DIR");
  const std::string config = configFolderOf(env);
  if (dir.empty() && !config.empty())
    dir = userDirsDocuments(env.ReadFile(config + "/user-dirs.dirs").value.value_or(""));
  const std::string home = homeFolderOf(env);
  if (dir == "$HOME" || dir.rfind("$HOME/", 0) == 0) dir = home.empty() ? "" : home + dir.substr(5);
  // Only an absolute path counts; one that is the home folder itself means "none".
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty() || dir[0] != '/' || dir == home) return "";
  return dir;
}

char pathSeparator() { return '/'; }

}  // namespace platform
