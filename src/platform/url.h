#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// An http or https address taken apart, as the HTTP client and the proxy rules need it.
struct Url {
  std::string scheme;    // "http" or "https", lower case
  std::string userinfo;  // "user:password" as written (rarely used), without the '@'
  std::string host;      // lower case; an IPv6 address without its brackets
  int port = 0;          // as written, else the scheme's default
  std::string target;    // path and query as sent in the request line, never empty ("/")

  // "host" or "[v6]", with ":port" when the port is not the scheme's default.
  std::string hostHeader() const;
  // The whole address again, as sent (no fragment).
  std::string text() const;
};

// Parses an absolute http(s) address. Fails, naming the fault in plain words, on another or
// missing scheme, a missing or malformed host, a bad port or a control character anywhere.
// Blanks and non-ASCII bytes in the path and query are percent-encoded; a fragment is dropped.
Result<Url> parseUrl(std::string_view text);

// Resolves `reference` (a Location header) against `base`: absolute, "//host…", "/path",
// "?query" or a relative path.
Result<Url> resolveUrl(const Url& base, std::string_view reference);

// Whether a redirect from `from` to `to` leaves https for http, where the request, and any key in
// it, would cross the network in the clear.
bool isDowngrade(const Url& from, const Url& to);

// Whether credentials (an Authorization header) meant for `first`, the address a caller named,
// may go along to `to`, where redirects led: the same scheme, host and port; or the same host
// moved from http to https on the default ports (80 to 443), as browsers keep them then.
bool mayCarryCredentials(const Url& first, const Url& to);

// The host and port of an address as written: "host", "host:port", "[v6]" or "[v6]:port".
struct HostPort {
  std::string_view host;   // without its brackets
  std::string_view port;   // the text after the colon; empty when there is none
  bool bracketed = false;  // the host stood in brackets (an IPv6 address)
};

// Takes host and port apart at the first colon, or at the colon after the ']' of a host in
// brackets. Nothing when a '[' has no ']', or anything but ":port" follows the ']'. The parts are
// not checked.
std::optional<HostPort> splitHostPort(std::string_view s);

// Whether the number is a port: 1 to 65535.
constexpr bool isPort(int64_t port) { return port >= 1 && port <= 65535; }

// A port number: one to five ASCII digits, 1 to 65535.
std::optional<int> parsePort(std::string_view s);

// A dotted IPv4 address in its one spelling that every reader of addresses takes alike: four
// parts of decimal digits, each 0 to 255 without a leading zero ("127.0.0.1"), as a number.
// "127.0.0.09", "127.1", "0x7f.0.0.1" and "2130706433" are none: some libraries read them as
// other addresses, others as host names to look up.
std::optional<uint32_t> parseIPv4(std::string_view s);

// Whether the host (as a Url holds it: lower case, an IPv6 address without brackets) is this
// computer, spelt the one way that every reader takes alike: "localhost", an address of
// 127.0.0.0/8 as parseIPv4 reads it, or "::1".
bool isLoopbackHost(std::string_view host);

// The address to connect to for a host that isLoopbackHost, so that no name is looked up for it:
// 127.0.0.1 for localhost, the host itself otherwise. Nothing for any other host.
std::optional<std::string> loopbackAddress(std::string_view host);

// Escapes text as a URL query component: ASCII letters, digits and "-_.~" pass, a space becomes
// "+", every other byte becomes "%XX" in upper-case hexadecimal.
std::string escapeQueryComponent(std::string_view s);

// The address for messages: any password in it replaced by "***".
std::string redactUrl(std::string_view text);

// The text in double quotes, with '"', '\\' and control characters escaped, for error messages.
std::string quoteText(std::string_view text);

}  // namespace platform
