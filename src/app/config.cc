/*
 * Keeps the settings in two places, a JSON file and the user's key store, and merges them on load.
 * Loading reads the file first and then lets the key store's entry override its key. Saving goes
 * to the key store first, because its answer decides what the file's "key" member holds. An empty
 * path from configPath ends loading and saving before either place is touched.
 */
#include "app/config.h"

#include <array>
#include <optional>
#include <utility>

#include "app/defaults.h"
#include "app/settings_folder.h"
#include "platform/url.h"
#include "text/json_reader.h"
#include "text/json_writer.h"

namespace app {
namespace {

// The file's two members, or nothing and the reason it could not be read.
platform::Result<SavedSettings> readSettingsFile(platform::Env& env, const std::string& path) {
  platform::Result<std::optional<std::string>> data = env.ReadFile(path, kMostSettingsBytes);
  if (!data.ok()) return data.error();
  // A missing file gives empty settings; only a failed read or text that does not parse becomes an
  // error.
  if (!data.value()) return SavedSettings{};
  std::optional<SavedSettings> saved = readSettings(*data.value());
  if (!saved) return platform::Error("read \"" + path + "\": not a JSON object");
  return std::move(*saved);
}

}  // namespace

std::string configPath(platform::Env& env) { return settingsFile(env, "now-playing.json"); }

std::optional<SavedSettings> readSettings(std::string_view fileText) {
  SavedSettings saved;
  // Starts at 0, which is no port, so a missing member leaves saved.port empty; 65536 is decoded
  // but fails isPort and is dropped the same way.
  int64_t port = 0;
  const std::array<text::JsonField, 3> fields = {
      text::JsonField{"key", &saved.key},
      text::JsonField{"site", &saved.site},
      text::JsonField{"port", &port},
  };
  if (!text::decodeLenient(fileText, fields, text::JsonTrailing::Reject)) return std::nullopt;
  if (platform::isPort(port)) saved.port = port;
  return saved;
}

LoadedSettings loadConfig(platform::Env& env) {
  const std::string path = configPath(env);
  if (path.empty()) return {};
  LoadedSettings loaded;
  platform::Result<SavedSettings> file = readSettingsFile(env, path);
  if (file.ok()) {
    loaded.saved = std::move(file.value());
  } else {
    loaded.unreadable = file.error();
  }
  // Read after the file so that a stored key wins; an empty answer leaves the file's key in place.
  // The password has no such fallback.
  std::string stored = env.ReadKey(std::string(kKeyStoreEntry));
  if (!stored.empty()) loaded.saved.key = std::move(stored);
  loaded.saved.password = env.ReadKey(std::string(kPasswordStoreEntry));
  return loaded;
}

std::string configText(const std::string& site, const std::string& key,
                       std::optional<int64_t> port) {
  std::string out = "{\n  \"key\": ";
  text::appendJsonString(out, key);
  if (!site.empty()) {
    out += ",\n  \"site\": ";
    text::appendJsonString(out, site);
  }
  if (port && platform::isPort(*port)) out += ",\n  \"port\": " + std::to_string(*port);
  out += "\n}";
  return out;
}

SaveProblems saveConfig(platform::Env& env, const SavedSettings& settings) {
  SaveProblems problems;
  const std::string path = configPath(env);
  if (path.empty()) return problems;
  const std::string entry(kKeyStoreEntry);
  const std::string& key = settings.key;
  std::string fileKey;
  if (key.empty()) {
    env.RemoveKey(entry);  // should it fail, the entry stays and is read back at the next start
  } else if (platform::Error refused = env.ReplaceKey(entry, key)) {
    // The file's key stays as it was; the key is kept only if that is this key.
    const platform::Result<SavedSettings> file = readSettingsFile(env, path);
    // With "old-key" in the file, saving "old-key" reports nothing, while saving "new-key" reports
    // the refusal and still writes "old-key" back. An unreadable file leaves fileKey empty, so the
    // refusal is reported.
    if (file.ok()) fileKey = file.value().key;
    if (fileKey != key) problems.key = refused;
  }
  const std::string passwordEntry(kPasswordStoreEntry);
  if (settings.password.empty()) {
    env.RemoveKey(passwordEntry);
  } else {
    problems.password = env.ReplaceKey(passwordEntry, settings.password);
  }
  // fileKey is empty unless the store refused the key, so a save that the store accepts also
  // clears a key still held in the file.
  problems.file = writeOwnFile(env, path, configText(settings.site, fileKey, settings.port));
  return problems;
}

SaveProblems forgetKey(platform::Env& env, const std::string& site) {
  // Loaded first because saveConfig writes the whole set: a password left empty here would be
  // removed from the key store.
  SavedSettings kept = loadConfig(env).saved;
  kept.key.clear();
  kept.site = site;
  return saveConfig(env, kept);
}

void reportLoad(Console& console, const platform::Error& error) {
  if (error) console.say("Couldn't read your settings (%v). Going on without them.", error);
}

void reportSave(Console& console, const SaveProblems& problems) {
  if (problems.key) {
    console.say("Couldn't keep your key (%v). I'll ask for it next time.", problems.key);
  }
  if (problems.password) {
    console.say(
        "Couldn't keep your Network Control password (%v). Give it with -password next time too.",
        problems.password);
  }
  if (problems.file) console.say("Couldn't save your settings (%v).", problems.file);
}

}  // namespace app
