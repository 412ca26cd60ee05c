#include "network/query.h"

#include <chrono>
#include <utility>

#include "network/answers.h"
#include "network/network_watcher.h"
#include "text/ascii.h"
#include "text/space.h"

namespace network {

namespace {

constexpr std::chrono::milliseconds kQueryTimeout{1500};
constexpr std::size_t kAnswerCap = 4096;
// How long a port that let "get_clock" time out rests before it is asked again, unless it is
// the port in use.
constexpr std::chrono::seconds kHungPortRest{60};

bool unreserved(unsigned char c) {
  const char ch = static_cast<char>(c);
  return text::isAsciiLetter(ch) || text::isDigit(ch) || c == '-' || c == '_' || c == '.' ||
         c == '~';
}

}  // namespace

std::string escapeQueryComponent(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 3);
  for (const char ch : s) {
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
  return ask(port(), script);
}

platform::Result<std::string> NetworkWatcher::ask(int64_t port, const std::string& script) {
  if (!client_) client_ = std::make_unique<platform::HttpClient>(env_, kQueryTimeout);
  lastStatus_ = 0;

  platform::HttpRequest request;
  request.method = "GET";
  request.url = queryUrl(port, script);
  // Port 0 never reaches a server: some HTTP stacks read it as "the default port" and would
  // ask whatever listens on port 80. So only 1 to 65535 go out.
  if (port < 1 || port > 65535) {
    return platform::Error("Get \"" + request.url + "\": invalid port " + std::to_string(port));
  }
  if (!password_.empty()) request.headers.emplace_back("Authorization", "Bearer " + password_);

  platform::Result<platform::HttpResponse> reply = client_->Do(request, kAnswerCap);
  if (!reply.ok()) return reply.error();
  lastStatus_ = reply.value().status;
  if (reply.value().status != 200) {
    return platform::Error("VirtualDJ said " + reply.value().statusText);
  }
  return std::string(text::trimSpace(reply.value().body));
}

bool NetworkWatcher::Available() {
  if (askClock(current_)) return true;
  const text::Time now = clock_.Steady();
  for (std::size_t n = 0; n < ports_.size(); ++n) {
    if (n == current_) continue;
    const PortState& p = ports_[n];
    if (!p.hungAt.isZero() && now - p.hungAt < kHungPortRest) continue;
    if (askClock(n)) {
      current_ = n;
      return true;
    }
    // A Network Control that wants a password is the one to ask first from now on.
    if (p.answer == PortAnswer::Password) current_ = n;
  }
  return false;
}

bool NetworkWatcher::askClock(std::size_t n) {
  PortState& p = ports_[n];
  platform::Result<std::string> clock = ask(p.port, "get_clock");
  const bool timedOut = clock.error().kind() == platform::ErrorKind::TimedOut;
  p.hungAt = timedOut ? clock_.Steady() : text::Time{};
  if (clock.ok()) {
    p.answer = readsAsClock(clock.value()) ? PortAnswer::Clock : PortAnswer::Other;
  } else if (lastStatus_ == 401) {
    p.answer = PortAnswer::Password;
  } else {
    p.answer = lastStatus_ == 0 ? PortAnswer::Silent : PortAnswer::Other;
  }
  return p.answer == PortAnswer::Clock;
}

}  // namespace network
