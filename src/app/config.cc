#include "app/config.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/env.h"
#include "platform/fs.h"
#include "text/json_reader.h"
#include "text/json_writer.h"

namespace app {
namespace {

// The file's two members, or nothing and the reason it could not be read.
platform::Result<SavedSettings> readSettingsFile(const std::string& path) {
  platform::Result<std::optional<std::string>> data = platform::readFileIfAny(path);
  if (data.error || !data.value) return {SavedSettings{}, data.error};
  std::optional<SavedSettings> saved = readSettings(*data.value);
  if (!saved) {
    return {SavedSettings{}, platform::Error("read \"" + path + "\": not a JSON object")};
  }
  return {std::move(*saved), platform::Error()};
}

}  // namespace

std::string configPath() {
  const char sep = platform::pathSeparator();
  std::string base = platform::configFolder();
  if (base.empty()) base = platform::homeFolder();
  std::string path = base.empty() ? "" : base + sep;
  return path + "boothline" + sep + "now-playing.json";
}

std::optional<SavedSettings> readSettings(std::string_view fileText) {
  SavedSettings saved;
  const std::array<text::JsonField, 2> fields = {
      text::JsonField{"key", &saved.key},
      text::JsonField{"site", &saved.site},
  };
  if (!text::decodeLenient(fileText, fields, text::JsonTrailing::Reject)) return std::nullopt;
  return saved;
}

platform::Result<SavedSettings> loadConfig(const platform::KeyStore& keys) {
  platform::Result<SavedSettings> saved = readSettingsFile(configPath());
  std::string stored = keys.Read();
  if (!stored.empty()) saved.value.key = std::move(stored);
  return saved;
}

std::string configText(const std::string& site, const std::string& key) {
  std::string out = "{\n  \"key\": ";
  text::appendJsonString(out, key);
  if (!site.empty()) {
    out += ",\n  \"site\": ";
    text::appendJsonString(out, site);
  }
  out += "\n}";
  return out;
}

SaveProblems saveConfig(const platform::KeyStore& keys, const std::string& key,
                        const std::string& site) {
  SaveProblems problems;
  const std::string path = configPath();
  std::string fileKey;
  if (key.empty()) {
    keys.Remove();
  } else if (platform::Error refused = keys.Replace(key)) {
    // The file's key stays as it was; the key is kept only if that is this key.
    fileKey = readSettingsFile(path).value.key;
    if (fileKey != key) problems.key = refused;
  }
  const std::size_t sep = path.rfind(platform::pathSeparator());
  if (sep != std::string::npos) platform::makeFolders(path.substr(0, sep), 0700);
  problems.file = platform::replaceFile(path, configText(site, fileKey), 0600);
  return problems;
}

void reportLoad(Console& console, const platform::Error& error) {
  if (error) console.say("Couldn't read your settings (%v). Going on without them.", error);
}

void reportSave(Console& console, const SaveProblems& problems) {
  if (problems.key) {
    console.say("Couldn't keep your key (%v). I'll ask for it next time.", problems.key);
  }
  if (problems.file) console.say("Couldn't save your settings (%v).", problems.file);
}

}  // namespace app
