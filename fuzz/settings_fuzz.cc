// The settings file read from arbitrary text, held to a strict JSON reader; and any address and
// key written to the file (the input split at its first NUL byte) read back as the same characters.

#include "app/config.h"
#include "json_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  const std::optional<app::SavedSettings> saved = app::readSettings(in);
  const fuzz::JsonOracle oracle(in);
  if (oracle.isObject()) fuzz::require(saved.has_value(), "a well-formed object is read");
  if (saved) {
    oracle.checkText("key", saved->key);
    oracle.checkText("site", saved->site);
  }

  const size_t nul = std::min(in.find('\0'), in.size());
  const std::string site(in.substr(0, nul)), key(in.substr(std::min(nul + 1, in.size())));
  const std::optional<app::SavedSettings> back = app::readSettings(app::configText(site, key));
  fuzz::require(back && back->site == fuzz::asRead(site) && back->key == fuzz::asRead(key),
                "an address and key written read back as their characters");
  return 0;
}
