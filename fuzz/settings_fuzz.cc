// The settings file read from arbitrary text, held to a strict JSON reader; and any address
// written to the file reads back as the same characters.

#include "app/config.h"
#include "json_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  const app::SavedSettings saved = app::readSettings(in);
  const fuzz::JsonOracle oracle(in);
  oracle.checkText("key", saved.key);
  oracle.checkText("site", saved.site);

  const std::string site(in);
  const app::SavedSettings back = app::readSettings(app::configText(site));
  fuzz::require(back.key.empty() && back.site == fuzz::asRead(site),
                "an address written reads back as its characters");
  return 0;
}
