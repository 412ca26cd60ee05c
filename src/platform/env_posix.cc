#include <cstdlib>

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

char pathSeparator() { return '/'; }

std::vector<std::string> commandLineArgs(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace platform
