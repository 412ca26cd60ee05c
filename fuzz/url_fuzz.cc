// Addresses, and Location headers resolved against them, from arbitrary bytes (the input split at
// its first NUL byte: the address, then the reference). What parses is an address the HTTP client
// can send as it is: written again (without its user part, which is never sent), it parses to the
// same parts. A host taken for this computer's is one that the system's own reader of addresses
// (inet_pton) reads inside 127.0.0.0/8 or as ::1, or "localhost": no spelling that a library
// could read as another address or look up as a name.

#include <arpa/inet.h>

#include <cstring>
#include <string>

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

// The host as the system reads an address: 4 bytes of IPv4 or 16 of IPv6; empty for none.
std::string systemAddress(const std::string& host) {
  unsigned char bytes[16];
  if (inet_pton(AF_INET, host.c_str(), bytes) == 1) return std::string(bytes, bytes + 4);
  if (inet_pton(AF_INET6, host.c_str(), bytes) == 1) return std::string(bytes, bytes + 16);
  return "";
}

void checkHost(std::string_view hostView) {
  const std::string host(hostView);
  if (host.find('\0') != std::string::npos) return;  // no C string: the system reads none
  const std::string system = systemAddress(host);
  if (const std::optional<uint32_t> v4 = platform::parseIPv4(host)) {
    const unsigned char expected[4] = {
        static_cast<unsigned char>(*v4 >> 24), static_cast<unsigned char>(*v4 >> 16),
        static_cast<unsigned char>(*v4 >> 8), static_cast<unsigned char>(*v4)};
    fuzz::require(system.size() == 4 && std::memcmp(system.data(), expected, 4) == 0,
                  "an IPv4 address is the one the system reads");
  }
  const std::optional<std::string> to = platform::loopbackAddress(host);
  fuzz::require(to.has_value() == platform::isLoopbackHost(host),
                "this computer's hosts, and only they, have an address to connect to");
  if (!to) return;
  const std::string connect = systemAddress(*to);
  const std::string loopback6(15, '\0');
  const bool loopback =
      (connect.size() == 4 && connect[0] == '\x7f') || connect == loopback6 + '\x01';
  fuzz::require(loopback, "this computer's address is one the system reads as loopback");
  fuzz::require(host == "localhost" || system == connect,
                "a host taken for this computer's is its address as the system reads it");
}

void checkAddress(const platform::Url& u) {
  checkHost(u.host);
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
  checkHost(address);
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
