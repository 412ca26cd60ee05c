#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/console.h"
#include "platform/env.h"
#include "platform/error.h"

namespace app {

// The saved settings: the service address and the Network Control port in a small JSON file, the
// key and the Network Control password in the user's key store. Read once at start, written after
// each sign-in and when the service refuses the key. Failures never stop the run; the caller
// tells the user about them (reportLoad, reportSave). The files and the key store are the Env's;
// the key is its entry kKeyStoreEntry, the password kPasswordStoreEntry. The address is the one
// the key signed in to: the key belongs to it.

// The settings file: "now-playing.json" in the settings folder (app/settings_folder.h); empty
// when there is none, and the settings live in memory for this run only: nothing is read from
// or written to a file or the key store.
std::string configPath(platform::Env& env);

// A settings file larger than this is no file of ours, and reads as one that cannot be read.
constexpr std::size_t kMostSettingsBytes = 64 << 10;

struct SavedSettings {
  std::string key;
  std::string site;
  std::optional<int64_t> port;  // only a port from 1 to 65535 is kept
  std::string password;         // the key store's alone, never the file's
};

// The key, address and port that the settings file's text holds, as written there (a port
// outside 1 to 65535 reads as none); nothing when the text is not one well-formed JSON object.
std::optional<SavedSettings> readSettings(std::string_view fileText);

// The saved settings, as stored (not trimmed), each possibly empty. The key comes from the key
// store when it holds one, else from the file's "key" member (older files kept it there); the
// password from the key store alone.
// No file gives nothing and no error; a file that cannot be read or is not one well-formed JSON
// object gives nothing from the file, and the error says why.
platform::Result<SavedSettings> loadConfig(platform::Env& env);

// What a save could not keep.
struct SaveProblems {
  // The key store refused the key, and the file does not hold it: it is asked for next time.
  platform::Error key;
  // The key store refused the password: it is not kept.
  platform::Error password;
  // The file could not be written; it is as it was.
  platform::Error file;
};

// Stores the key and the password in the key store (removes an entry whose value is empty) and
// replaces the file at once with the address, the port and an empty "key": folder mode 0700, file
// mode 0600. When the key store refuses the key, the file's "key" member is kept as it was: a key
// is never lost by a save, and never written into the file when it was not there already.
SaveProblems saveConfig(platform::Env& env, const SavedSettings& settings);

// Forgets the saved key (the service refused it) and keeps the rest: the address `site`, the
// saved port and password.
SaveProblems forgetKey(platform::Env& env, const std::string& site);

// The file's text: an object with two-space indentation, "key", then "site" when it is not empty
// and "port" when there is one; no line end after the brace. "key" is empty but where an older
// file's key is kept.
std::string configText(const std::string& site, const std::string& key = "",
                       std::optional<int64_t> port = std::nullopt);

// One time-stamped line for each thing that went wrong, with its cause.
void reportLoad(Console& console, const platform::Error& error);
void reportSave(Console& console, const SaveProblems& problems);

}  // namespace app
