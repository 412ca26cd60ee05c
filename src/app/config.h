#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/console.h"
#include "platform/env.h"
#include "platform/error.h"

namespace app {

// The saved settings: the service address in a small JSON file, the key in the user's key store.
// Read once at start, written after each sign-in and when the service refuses the key. Failures
// never stop the run; the caller tells the user about them (reportLoad, reportSave). The files
// and the key store are the Env's; the key is its entry kKeyStoreEntry.

// The settings file: "now-playing.json" in the settings folder (app/settings_folder.h); empty
// when there is none, and the settings live in memory for this run only: nothing is read from
// or written to a file or the key store.
std::string configPath(platform::Env& env);

// A settings file larger than this is no file of ours, and reads as one that cannot be read.
constexpr std::size_t kMostSettingsBytes = 64 << 10;

struct SavedSettings {
  std::string key;
  std::string site;
};

// The key and address that the settings file's text holds, as written there; nothing when the
// text is not one well-formed JSON object.
std::optional<SavedSettings> readSettings(std::string_view fileText);

// The saved key and address, as stored (not trimmed), each possibly empty. The key comes from
// the key store when it holds one, else from the file's "key" member (older files kept it there).
// No file gives nothing and no error; a file that cannot be read or is not one well-formed JSON
// object gives nothing from the file, and the error says why.
platform::Result<SavedSettings> loadConfig(platform::Env& env);

// What a save could not keep.
struct SaveProblems {
  // The key store refused the key, and the file does not hold it: it is asked for next time.
  platform::Error key;
  // The file could not be written; it is as it was.
  platform::Error file;
};

// Stores the key in the key store (removes the entry when the key is empty) and replaces the file
// at once with the address and an empty "key": folder mode 0700, file mode 0600. When the key store
// refuses the key, the file's "key" member is kept as it was: a key is never lost by a save, and
// never written into the file when it was not there already.
SaveProblems saveConfig(platform::Env& env, const std::string& key, const std::string& site);

// The file's text: an object with two-space indentation, "key" and "site" when it is not empty;
// no line end after the brace. "key" is empty but where an older file's key is kept.
std::string configText(const std::string& site, const std::string& key = "");

// One time-stamped line for each thing that went wrong, with its cause.
void reportLoad(Console& console, const platform::Error& error);
void reportSave(Console& console, const SaveProblems& problems);

}  // namespace app
