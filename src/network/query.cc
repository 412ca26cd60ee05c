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
// How long a port that let "get_clock" time out rests before it is asked again.
constexpr std::chrono::seconds kHungPortRest{60};
// How long a port whose answers to the decks showed another program is taken for it while it
// answers "get_clock" as it did then; a new answer, or one after it stopped answering, is tried
// with the decks again.
constexpr std::chrono::seconds kOtherProgramRest{60};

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

const platform::Error errOtherProgram("another program answers on the port");

platform::Result<std::string> NetworkWatcher::query(const std::string& script) {
  return ask(current_, script);
}

platform::Result<std::string> NetworkWatcher::ask(std::size_t n, const std::string& script) {
  if (!client_) client_ = std::make_unique<platform::HttpClient>(env_, kQueryTimeout);
  lastStatus_ = 0;
  const PortState& p = ports_[n];

  platform::HttpRequest request;
  request.method = "GET";
  request.url = queryUrl(p.port, script);
  // A redirect would take the query, and maybe a name lookup, away from this computer.
  request.followRedirects = false;
  // Port 0 never reaches a server: some HTTP stacks read it as "the default port" and would
  // ask whatever listens on port 80. So only 1 to 65535 go out.
  if (p.port < 1 || p.port > 65535) {
    return {"",
            platform::Error("Get \"" + request.url + "\": invalid port " + std::to_string(p.port))};
  }
  if (p.takesPassword) request.headers.emplace_back("Authorization", "Bearer " + password_);

  platform::Result<platform::HttpResponse> reply = client_->Do(request, kAnswerCap);
  if (reply.error) return {"", reply.error};
  lastStatus_ = reply.value.status;
  if (reply.value.status != 200) {
    return {"", platform::Error("VirtualDJ said " + reply.value.statusText)};
  }
  return {std::string(text::trimSpace(reply.value.body)), {}};
}

bool NetworkWatcher::resting(const PortState& p) const {
  return !p.hungAt.isZero() && clock_.Steady() - p.hungAt < kHungPortRest;
}

bool NetworkWatcher::Available() {
  if (!resting(ports_[current_]) && askClock(current_)) return true;
  return AvailableElsewhere();
}

bool NetworkWatcher::AvailableElsewhere() {
  for (std::size_t n = 0; n < ports_.size(); ++n) {
    if (n == current_) continue;
    const PortState& p = ports_[n];
    if (resting(p)) continue;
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
  const bool wasNetworkControl = p.answer == PortAnswer::Clock;
  platform::Result<std::string> clock = ask(n, "get_clock");
  if (lastStatus_ == 401 && !p.takesPassword && !p.passwordBarred && !password_.empty()) {
    p.takesPassword = true;
    clock = ask(n, "get_clock");
  }
  noteHang(n, clock.error, wasNetworkControl);
  if (clock.error && lastStatus_ == 0) {
    p.answer = PortAnswer::Silent;
    p.otherProgramAt = text::Time{};  // whatever comes next on this port is asked afresh
  } else if (lastStatus_ == 401) {
    // A port that took the password and then answered as another program does gets no say.
    p.answer = p.passwordBarred ? PortAnswer::Other : PortAnswer::Password;
  } else if (clock.error || !readsAsClock(clock.value)) {
    p.answer = PortAnswer::Other;
    barPassword(p);
  } else if (!p.otherProgramAt.isZero() && clock.value == p.clock &&
             clock_.Steady() - p.otherProgramAt < kOtherProgramRest) {
    p.answer = PortAnswer::Other;  // the same program, still
  } else {
    p.answer = PortAnswer::Clock;
    p.clock = clock.value;
  }
  return p.answer == PortAnswer::Clock;
}

void NetworkWatcher::noteHang(std::size_t n, const platform::Error& error, bool wasNetworkControl) {
  PortState& p = ports_[n];
  if (!platform::timedOut(error)) {
    p.hungAt = text::Time{};
  } else if (!wasNetworkControl) {
    p.hungAt = clock_.Steady();
  }
}

platform::Error NetworkWatcher::otherProgram() {
  PortState& p = ports_[current_];
  p.answer = PortAnswer::Other;
  p.otherProgramAt = clock_.Steady();
  barPassword(p);
  return errOtherProgram;
}

void NetworkWatcher::barPassword(PortState& p) {
  if (!p.takesPassword) return;
  p.takesPassword = false;
  p.passwordBarred = true;
}

}  // namespace network
