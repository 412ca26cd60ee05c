/*
 * Finds the program's own folder, names files in it and replaces them whole; no answer is cached,
 * so every lookup asks the Env again.
 */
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

platform::Error writeOwnFile(platform::Env& env, const std::string& path, const std::string& text) {
  const std::size_t sep = path.rfind(platform::pathSeparator());
  // An empty `path`, settingsFile's answer when there is no folder, has no separator: it skips
  // this step and still reaches the write.
  if (sep != std::string::npos) env.MakeFolders(path.substr(0, sep), 0700);
  return env.ReplaceWholeFile(path, text, 0600);
}

}  // namespace app
