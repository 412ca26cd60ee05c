#include "network/network_watcher.h"

#include <chrono>
#include <utility>

#include "network/answers.h"
#include "platform/url.h"
#include "text/space.h"

namespace network {

namespace {

constexpr std::size_t kAnswerCap = 4096;
// How long a port that let "get_clock" time out rests before it is queried again.
constexpr std::chrono::seconds kHungPortRest{60};
// How long a port whose answers to the decks showed another program is taken for it while it
// answers "get_clock" as it did then; a new answer, or one after it stopped answering, is tried
// with the decks again.
constexpr std::chrono::seconds kOtherProgramRest{60};
constexpr int kAutomixPositions = 5;

// The error of a poll whose answers are not Network Control's: another program on the port.
const platform::Error errOtherProgram("another program answers on the port",
                                      platform::ErrorKind::OtherProgram);

}  // namespace

std::string queryUrl(int64_t port, std::string_view script) {
  return "http://127.0.0.1:" + std::to_string(port) +
         "/query?script=" + platform::escapeQueryComponent(script);
}

NetworkWatcher::NetworkWatcher(std::vector<int64_t> ports, std::string password, platform::Env& env,
                               std::chrono::milliseconds timeout)
    : password_(std::move(password)), env_(env), timeout_(timeout) {
  for (int64_t port : ports) {
    PortState p;
    p.port = port;
    ports_.push_back(p);
  }
}

platform::Result<std::string> NetworkWatcher::query(const std::string& script) {
  return queryPort(current_, script).answer;
}

NetworkWatcher::PortReply NetworkWatcher::queryPort(std::size_t n, const std::string& script) {
  if (!client_) client_ = std::make_unique<platform::HttpClient>(env_, timeout_);
  const PortState& p = ports_[n];

  platform::HttpRequest request;
  request.method = "GET";
  request.url = queryUrl(p.port, script);
  // A redirect would take the query, and maybe a name lookup, away from this computer.
  request.followRedirects = false;
  // Port 0 never reaches a server: some HTTP stacks read it as "the default port" and would
  // query whatever listens on port 80. So only 1 to 65535 go out.
  if (!platform::isPort(p.port)) {
    return {0,
            platform::Error("Get \"" + request.url + "\": invalid port " + std::to_string(p.port))};
  }
  if (p.takesPassword) request.headers.emplace_back("Authorization", "Bearer " + password_);

  platform::Result<platform::HttpResponse> reply = client_->Do(request, kAnswerCap);
  if (!reply.ok()) return {0, reply.error()};
  const platform::HttpResponse& response = reply.value();
  if (response.status != 200) {
    return {response.status, platform::Error("VirtualDJ said " + response.statusText)};
  }
  return {200, std::string(text::trimSpace(response.body))};
}

bool NetworkWatcher::resting(const PortState& p) const {
  return !p.hungAt.isZero() && env_.clock().Steady() - p.hungAt < kHungPortRest;
}

bool NetworkWatcher::Available() {
  if (!resting(ports_[current_]) && queryClock(current_)) return true;
  return availableElsewhere();
}

bool NetworkWatcher::availableElsewhere() {
  for (std::size_t n = 0; n < ports_.size(); ++n) {
    if (n == current_) continue;
    const PortState& p = ports_[n];
    if (resting(p)) continue;
    if (queryClock(n)) {
      current_ = n;
      return true;
    }
    // A Network Control that wants a password is the one to query first from now on.
    if (p.answer == PortAnswer::Password) current_ = n;
  }
  return false;
}

bool NetworkWatcher::queryClock(std::size_t n) {
  PortState& p = ports_[n];
  const bool wasNetworkControl = p.answer == PortAnswer::Clock;
  PortReply clock = queryPort(n, "get_clock");
  if (clock.status == 401 && !p.takesPassword && !p.passwordBarred && !password_.empty()) {
    p.takesPassword = true;
    clock = queryPort(n, "get_clock");
  }
  const platform::Result<std::string>& answer = clock.answer;
  noteHang(n, answer.error(), wasNetworkControl);
  if (answer.error() && clock.status == 0) {
    p.answer = PortAnswer::Silent;
    p.otherProgramAt = text::Time{};  // whatever comes next on this port is queried afresh
  } else if (clock.status == 401) {
    // A port that took the password and then answered as another program does gets no say.
    p.answer = p.passwordBarred ? PortAnswer::Other : PortAnswer::Password;
  } else if (answer.error() || !readsAsClock(answer.value())) {
    p.answer = PortAnswer::Other;
    barPassword(p);
  } else if (!p.otherProgramAt.isZero() && answer.value() == p.clock &&
             env_.clock().Steady() - p.otherProgramAt < kOtherProgramRest) {
    p.answer = PortAnswer::Other;  // the same program, still
  } else {
    p.answer = PortAnswer::Clock;
    p.clock = answer.value();
  }
  return p.answer == PortAnswer::Clock;
}

void NetworkWatcher::noteHang(std::size_t n, const platform::Error& error, bool wasNetworkControl) {
  PortState& p = ports_[n];
  if (error.kind() != platform::ErrorKind::TimedOut) {
    p.hungAt = text::Time{};
  } else if (!wasNetworkControl) {
    p.hungAt = env_.clock().Steady();
  }
}

platform::Error NetworkWatcher::otherProgram() {
  PortState& p = ports_[current_];
  p.answer = PortAnswer::Other;
  p.otherProgramAt = env_.clock().Steady();
  barPassword(p);
  return errOtherProgram;
}

void NetworkWatcher::barPassword(PortState& p) {
  if (!p.takesPassword) return;
  p.takesPassword = false;
  p.passwordBarred = true;
}

std::vector<core::PortReport> NetworkWatcher::reports() const {
  std::vector<core::PortReport> reports;
  for (const PortState& p : ports_) reports.push_back({p.port, p.answer});
  return reports;
}

platform::Result<deckState> NetworkWatcher::readDeck(int n) {
  const std::string prefix = "deck " + std::to_string(n) + " ";
  platform::Result<std::string> loaded = query(prefix + "loaded");
  if (!loaded.ok()) return loaded.error();
  if (!readsAsNetworkControl(loaded.value())) return otherProgram();

  deckState state;
  state.deck = n;
  if (!yes(loaded.value())) return state;
  // A failed query leaves its answer empty: not audible, no title, no artist.
  state.audible = yes(query(prefix + "is_audible").valueOr(""));
  state.track.Title = unquote(query(prefix + "get_loaded_song 'title'").valueOr(""));
  state.track.Artist = unquote(query(prefix + "get_loaded_song 'artist'").valueOr(""));
  return state;
}

music::TrackList NetworkWatcher::readAutomix() {
  platform::Result<std::string> automix = query("automix");
  if (!automix.ok() || !yes(automix.value())) return std::nullopt;

  std::vector<music::Track> list;
  for (int position = 1; position <= kAutomixPositions; ++position) {
    const std::string suffix = position == 1 ? "" : " " + std::to_string(position);
    // A failed query leaves its answer empty, which ends the list or leaves out the artist.
    std::string title = unquote(query("get_automix_song 'title'" + suffix).valueOr(""));
    if (title.empty()) break;
    std::string artist = unquote(query("get_automix_song 'artist'" + suffix).valueOr(""));
    list.push_back(music::Track{std::move(title), std::move(artist), text::Time{}});
  }
  if (list.empty()) return std::nullopt;
  return list;
}

platform::Result<core::DeckSnapshot> NetworkWatcher::readSnapshot() {
  platform::Result<std::string> sandbox = query("sandbox");
  if (!sandbox.ok()) return sandbox.error();
  if (!readsAsNetworkControl(sandbox.value())) return otherProgram();
  ports_[current_].otherProgramAt = text::Time{};  // it answers as Network Control does
  core::DeckSnapshot snapshot;
  snapshot.sandbox = yes(sandbox.value());
  if (snapshot.sandbox) return snapshot;

  for (int n = 1; n <= 4; ++n) {
    platform::Result<deckState> reading = readDeck(n);
    if (!reading.ok()) {
      if (n <= 2 || reading.error().kind() == platform::ErrorKind::OtherProgram) {
        return reading.error();
      }
      break;  // decks 3 and 4 are optional: go on with those read so far
    }
    snapshot.decks.push_back(std::move(reading.value()));
  }
  snapshot.automix = readAutomix();
  return snapshot;
}

platform::Result<std::optional<music::Track>> NetworkWatcher::Poll() {
  platform::Result<std::optional<music::Track>> polled = pollPort();
  for (std::size_t tried = 1; polled.error().kind() == platform::ErrorKind::OtherProgram &&
                              tried < ports_.size() && availableElsewhere();
       ++tried) {
    polled = pollPort();
  }
  return polled;
}

platform::Result<std::optional<music::Track>> NetworkWatcher::pollPort() {
  const platform::Result<core::DeckSnapshot> snapshot = readSnapshot();
  if (!snapshot.ok()) return snapshot.error();
  platform::Clock& clock = env_.clock();
  const text::Time steady = clock.Steady();
  // The up-next step first: it judges the decks by what was on air before this poll.
  upNext_.Step(snapshot.value(), onAir_, steady);
  return onAir_.Update(snapshot.value(), clock.Now(), steady);
}

}  // namespace network
