// Addresses, and Location headers resolved against them, from arbitrary bytes (the input split at
// its first NUL byte: the address, then the reference). What parses is an address the HTTP client
// can send as it is: written again (without its user part, which is never sent), it parses to the
// same parts.

#include "check.h"
#include "platform/url.h"

namespace {

bool sendable(const platform::Url& u) {
  for (char c : u.text()) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7f) return false;
  }
  return (u.scheme == "http" || u.scheme == "https") && !u.host.empty() && u.port >= 1 &&
         u.port <= 65535 && !u.target.empty() && u.target[0] == '/';
}

bool sameParts(const platform::Url& a, const platform::Url& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port && a.target == b.target;
}

void checkAddress(const platform::Url& u) {
  fuzz::require(sendable(u), "a parsed address can be sent as it is");
  const platform::Result<platform::Url> again = platform::parseUrl(u.text());
  fuzz::require(again.ok() && sameParts(again.value, u), "an address written again parses alike");
  fuzz::require(platform::mayCarryCredentials(u, u),
                "the key may go to the address it was meant for");
  fuzz::require(!platform::isDowngrade(u, u), "an address is no downgrade of itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  const size_t nul = std::min(in.find('\0'), in.size());
  const std::string_view address = in.substr(0, nul),
                         reference = in.substr(std::min(nul + 1, size));
  (void)platform::redactUrl(in);
  (void)platform::quoteText(in);
  const platform::Result<platform::Url> base = platform::parseUrl(address);
  if (!base.ok()) return 0;
  checkAddress(base.value);
  const platform::Result<platform::Url> moved = platform::resolveUrl(base.value, reference);
  if (moved.ok()) {
    checkAddress(moved.value);
    (void)platform::isDowngrade(base.value, moved.value);
    (void)platform::mayCarryCredentials(base.value, moved.value);
  }
  return 0;
}
