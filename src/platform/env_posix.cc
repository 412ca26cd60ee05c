#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/env.h"

namespace platform {

std::string getEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

void setEnv(const std::string& name, const std::string& value) {
  if (value.empty()) {
    unsetenv(name.c_str());
  } else {
    ::setenv(name.c_str(), value.c_str(), 1);
  }
}

std::string homeFolder() { return getEnv("HOME"); }

std::string configFolder() {
  std::string xdg = getEnv("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = homeFolder();
  return home.empty() ? "" : home + "/.config";
}

namespace {

// The XDG_DOCUMENTS_DIR line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents", or an
// absolute path, in double quotes with backslash escapes; as in the shell, the last such line
// counts. Empty when the file has none.
std::string userDirsDocuments(const std::string& file) {
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
  std::ifstream in(file);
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

std::string documentsFolder() {
  std::string dir = getEnv("XDG_DOCUMENTS_DIR");
  const std::string config = configFolder();
  if (dir.empty() && !config.empty()) dir = userDirsDocuments(config + "/user-dirs.dirs");
  const std::string home = homeFolder();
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
