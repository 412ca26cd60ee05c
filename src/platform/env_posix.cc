#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/absolute_path.h"
#include "platform/env.h"
#include "platform/known_folders.h"
#include "platform/user_dirs.h"

namespace platform {

std::string processVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

namespace {

// The home folder of the password database's entry for this user; empty when it has none.
std::string systemHomeFolder() {
  std::vector<char> buffer(16 << 10);
  struct passwd entry;
  struct passwd* found = nullptr;
  int error;
  while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1 << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  return error == 0 && found && found->pw_dir ? found->pw_dir : "";
}

}  // namespace

std::string homeFolderOf(Env& env) { return absoluteFolder(env.GetEnv("HOME"), systemHomeFolder); }

std::string configFolderOf(Env& env) {
  std::string xdg = env.GetEnv("XDG_CONFIG_HOME");
  if (isAbsolutePath(xdg)) return xdg;
  std::string home = homeFolderOf(env);
  return home.empty() ? "" : home + "/.config";
}

std::string documentsFolderOf(Env& env) {
  std::string dir = env.GetEnv("XDG_DOCUMENTS_DIR");
  const std::string config = configFolderOf(env);
  if (dir.empty() && !config.empty())
    dir = userDirsDocuments(
        env.ReadFile(config + "/user-dirs.dirs", kMostUserDirsBytes).valueOr("").value_or(""));
  const std::string home = homeFolderOf(env);
  if (dir == "$HOME" || dir.rfind("$HOME/", 0) == 0) dir = home.empty() ? "" : home + dir.substr(5);
  // Only an absolute path counts; one that is the home folder itself means "none".
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!isAbsolutePath(dir) || dir == home) return "";
  return dir;
}

char pathSeparator() { return '/'; }

}  // namespace platform
