#pragma once

#include <string>
#include <string_view>

#include "platform/key_store.h"

namespace app {

// The saved settings: the service address in a small JSON file, the key in the user's key store
// (never in the file). Read once at start, written after each sign-in and when the service
// refuses the key. Every failure here is silent.

// The settings file: "boothline/now-playing.json" in the user's configuration folder, else in
// the home folder, else under the working folder.
std::string configPath();

struct SavedSettings {
  std::string key;
  std::string site;
};

// The key and address that the settings file's text holds, as written there; nothing when the
// text is not one well-formed JSON object.
SavedSettings readSettings(std::string_view text);

// The saved key and address, as stored (not trimmed), each possibly empty. The key comes from
// `keys` when it holds one, else from the file's "key" member (older files kept it there).
// A file that is missing, unreadable or not one well-formed JSON object gives nothing.
SavedSettings loadConfig(const platform::KeyStore& keys);

// Stores the key in `keys` (removes the entry when the key is empty) and rewrites the file with
// the address and an empty "key": folder mode 0700, file mode 0600.
void saveConfig(const platform::KeyStore& keys, const std::string& key, const std::string& site);

// The file's text: an object with two-space indentation, "key" (always the empty string, since
// the key lives in the key store) and "site" when it is not empty; no line end after the brace.
std::string configText(const std::string& site);

}  // namespace app
