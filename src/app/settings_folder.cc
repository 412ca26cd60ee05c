#include "app/settings_folder.h"

#include "platform/absolute_path.h"

namespace app {

std::optional<std::string> settingsFolder(platform::Env& env) {
  const std::string base =
      platform::absoluteFolder(env.ConfigFolder(), [&env] { return env.HomeFolder(); });
  if (base.empty()) return std::nullopt;
  return base + platform::pathSeparator() + "boothline";
}

std::string settingsFile(platform::Env& env, std::string_view name) {
  const std::optional<std::string> folder = settingsFolder(env);
  return folder ? *folder + platform::pathSeparator() + std::string(name) : "";
}

}  // namespace app
