#include "app/config.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/env.h"
#include "platform/fs.h"
#include "text/json_reader.h"
#include "text/json_writer.h"

namespace app {

std::string configPath() {
  const char sep = platform::pathSeparator();
  std::string base = platform::configFolder();
  if (base.empty()) base = platform::homeFolder();
  std::string path = base.empty() ? "" : base + sep;
  return path + "boothline" + sep + "now-playing.json";
}

SavedSettings readSettings(std::string_view text) {
  SavedSettings saved;
  const std::array<text::JsonField, 2> fields = {
      text::JsonField{"key", &saved.key},
      text::JsonField{"site", &saved.site},
  };
  text::decodeLenient(text, fields, text::JsonTrailing::Reject);
  return saved;
}

SavedSettings loadConfig(const platform::KeyStore& keys) {
  SavedSettings saved;
  if (std::optional<std::string> data = platform::readFile(configPath())) {
    saved = readSettings(*data);
  }
  std::string stored = keys.Read();
  if (!stored.empty()) saved.key = std::move(stored);
  return saved;
}

std::string configText(const std::string& site) {
  std::string out = "{\n  \"key\": \"\"";
  if (!site.empty()) {
    out += ",\n  \"site\": ";
    text::appendJsonString(out, site);
  }
  out += "\n}";
  return out;
}

void saveConfig(const platform::KeyStore& keys, const std::string& key, const std::string& site) {
  if (key.empty()) {
    keys.Remove();
  } else {
    keys.Replace(key);
  }
  const std::string path = configPath();
  const std::size_t sep = path.rfind(platform::pathSeparator());
  if (sep != std::string::npos) platform::makeFolders(path.substr(0, sep), 0700);
  platform::writeFile(path, configText(site), 0600);
}

}  // namespace app
