/*
 * Puts a script to a server on this machine over HTTP and hands back its trimmed answer. Each
 * query escapes the script into the address, checks the port, adds the password if there is one
 * and sends a GET through one kept client. A transport failure or a status other than 200 becomes
 * an error with an empty value.
 */
#include "network/query.h"

#include <chrono>
#include <utility>

#include "network/network_watcher.h"
#include "text/ascii.h"
#include "text/space.h"

namespace network {

namespace {

constexpr std::chrono::milliseconds kQueryTimeout{1500};
constexpr std::size_t kAnswerCap = 4096;

bool unreserved(unsigned char c) {
  const char ch = static_cast<char>(c);
  return text::isAsciiLetter(ch) || text::isDigit(ch) || c == '-' || c == '_' || c == '.' ||
         c == '~';
}

}  // namespace

std::string escapeQueryComponent(std::string_view s) {
  std::string out;
  // The worst case, with every byte escaped to three, so appending never reallocates.
  out.reserve(s.size() * 3);
  for (const char ch : s) {
    // Unsigned, or a byte such as 0xC3 could be negative and index before the digit table; here it
    // gives "C" and "3".
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += text::kUpperHexDigits[c >> 4];
      out += text::kUpperHexDigits[c & 0x0F];
    }
  }
  return out;
}

std::string queryUrl(int64_t port, std::string_view script) {
  return "http://127.0.0.1:" + std::to_string(port) +
         "/query?script=" + escapeQueryComponent(script);
}

platform::Result<std::string> NetworkWatcher::query(const std::string& script) {
  if (!client_) client_ = std::make_unique<platform::HttpClient>(env_, kQueryTimeout);
  // Cleared first, so a query that gets no reply leaves 0 and not an earlier status.
  lastStatus_ = 0;

  platform::HttpRequest request;
  request.method = "GET";
  request.url = queryUrl(port_, script);
  // Port 0 never reaches a server: some HTTP stacks read it as "the default port" and would
  // ask whatever listens on port 80. So only 1 to 65535 go out.
  if (port_ < 1 || port_ > 65535) {
    return {"",
            platform::Error("Get \"" + request.url + "\": invalid port " + std::to_string(port_))};
  }
  if (!password_.empty()) request.headers.emplace_back("Authorization", "Bearer " + password_);

  platform::Result<platform::HttpResponse> reply = client_->Do(request, kAnswerCap);
  if (reply.error) return {"", reply.error};
  // Stored before the check below, so that a caller can still read a 401 after the error.
  lastStatus_ = reply.value.status;
  if (reply.value.status != 200) {
    return {"", platform::Error("VirtualDJ said " + reply.value.statusText)};
  }
  return {std::string(text::trimSpace(reply.value.body)), {}};
}

bool NetworkWatcher::Available() { return !query("get_clock").error; }

}  // namespace network
