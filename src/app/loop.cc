#include "app/loop.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <utility>

#include "app/config.h"
#include "app/play_memory.h"
#include "history/folders.h"
#include "platform/http_client.h"

namespace app {

using namespace std::chrono_literals;

// How long Network Control stays silent, after it answered, before the loop says why it reads the
// history.
constexpr std::chrono::seconds kSilenceBeforeTelling{60};

using PortAnswer = network::NetworkWatcher::PortAnswer;

namespace {

// The ports that gave this answer when last asked, in their order.
std::vector<int64_t> portsThatSaid(const network::NetworkWatcher& network, PortAnswer answer) {
  return core::portsThatSaid(network.reports(), answer);
}

// "port 8080", "port 8080 or 80", "ports 8080 and 80": the ports joined by the word given.
std::string portNames(const std::vector<int64_t>& ports, const std::string& joiner) {
  std::string names = ports.size() > 1 && joiner == "and" ? "ports " : "port ";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (i > 0) names += i + 1 == ports.size() ? " " + joiner + " " : ", ";
    names += std::to_string(ports[i]);
  }
  return names;
}

// "Title · Artist", or the title alone.
std::string trackName(const music::Track& track) {
  return track.Artist.empty() ? track.Title : track.Title + " \xC2\xB7 " + track.Artist;
}

}  // namespace

PollLoop::PollLoop(site& service, const LoopSettings& settings, platform::Env& env,
                   Console& console, RetryWait::Draw draw)
    : service_(service),
      settings_(settings),
      env_(env),
      clock_(env.clock()),
      console_(console),
      network_(settings.ports, settings.password, env),
      history_(env),
      folder_(settings.history, history_, env, console),
      retry_(std::move(draw)) {
  if (settings_.memory.empty()) return;
  PlayMemory memory = loadPlayMemory(env_, settings_.memory, service_.base(), clock_.Now());
  for (core::RecentPlays::Play& p : memory.plays) plays_.Restore(std::move(p));
  unsent_ = std::move(memory.unsent);
}

void PollLoop::Run(platform::LoopEvents& events) {
  for (;;) {
    if (events.Next() == platform::LoopEvent::Interrupt) {
      console_.print("");
      console_.say("Stopped. Your page shows nothing new until you start me again.");
      keepForNextRun();
      return;
    }
    const bool goOn = Tick();
    keep();
    if (!goOn) {
      keepForNextRun();
      return;
    }
  }
}

void PollLoop::keep() {
  if (settings_.memory.empty() || !changed_) return;
  changed_ = false;
  const std::deque<core::RecentPlays::Play>& plays = plays_.plays();
  const PlayMemory memory{service_.base(), {plays.begin(), plays.end()}, unsent_};
  const platform::Error error = savePlayMemory(env_, settings_.memory, memory, clock_.Now());
  if (!error) {
    keepFailed_ = false;
  } else if (!keepFailed_) {
    keepFailed_ = true;
    console_.say("Couldn't keep tonight's plays for next time (%v).", error);
  }
}

void PollLoop::keepForNextRun() {
  keep();
  if (settings_.memory.empty() || keepFailed_ || unsent_.empty()) return;
  console_.say(
      "%d track(s) didn't go out yet. I'll send them when you start me again within 12 hours.",
      unsent_.size());
}

bool PollLoop::Tick() {
  std::vector<music::Track> logged;  // from the history
  std::vector<music::Track> onAir;   // from live reading
  music::TrackList upNext;
  bool live = network_.Available();
  // What answers with a clock may still be another program: the poll's answers tell, and the
  // other ports are asked then.
  for (std::size_t tried = 1; live && !readLive(onAir, upNext); ++tried) {
    live = tried < settings_.ports.size() && network_.AvailableElsewhere();
  }
  // Ctrl+C abandons the query: the run ends at the next wait, with no word about reading modes.
  if (!live && env_.InterruptPending()) return true;
  notePassword(live);
  noteSilence(live);
  if (live) {
    if (!history_.Begun()) firstLook(logged);  // no tick has looked at the history
    noteLive();
  } else if (!readHistory(logged)) {
    return true;
  }
  handOn(Source::History, logged);
  handOn(Source::Live, onAir);
  if (unsent_.size() > kMaxUnsent) {
    unsent_.erase(unsent_.begin(), unsent_.end() - kMaxUnsent);
  }
  if (upNext) pendingUpNext_ = std::move(upNext);

  if (unsent_.empty() && !pendingUpNext_) return true;
  if (!retry_.Ready(clock_.Steady())) return true;  // what came meanwhile waits with the rest
  return send();
}

void PollLoop::firstLook(std::vector<music::Track>& logged) {
  if (folder_.Ready().empty()) logged = pollHistory();
}

std::vector<music::Track> PollLoop::pollHistory() {
  std::vector<music::Track> logged = history_.Poll();
  for (const music::Track& track : history_.TakeHandled()) {
    plays_.Handled(track);
    changed_ = true;
  }
  return logged;
}

void PollLoop::handOn(Source source, std::vector<music::Track>& tracks) {
  for (music::Track& track : tracks) {
    if (!plays_.Take(source, track)) continue;
    if (source == Source::History) network_.PlayedElsewhere(track);
    unsent_.push_back(std::move(track));
    changed_ = true;
  }
}

bool PollLoop::readHistory(std::vector<music::Track>& fresh) {
  if (!folder_.Check()) return false;
  if (mode_ != Source::History) {
    console_.say("Reading VirtualDJ's history in %s", history_.folder());
    if (history::historyOff(env_, history_.folder())) {
      console_.say(
          "VirtualDJ's history is turned off. In VirtualDJ: Settings \xE2\x86\x92 "
          "Options, search writeHistory, set it to Yes.");
    }
    mode_ = Source::History;
  }
  fresh = pollHistory();
  for (const std::string& playlist : history_.TakeSkippedLines()) {
    console_.say("A line in %s is too long to read; I skipped it.", playlist);
  }
  return true;
}

void PollLoop::notePassword(bool live) {
  if (live) passwordSaid_ = false;
  // Any other failure (not running, hanging) tells nothing about the password.
  if (live || passwordSaid_ || portsThatSaid(network_, PortAnswer::Password).empty()) return;
  passwordSaid_ = true;
  if (settings_.password.empty()) {
    console_.say(
        "VirtualDJ's Network Control wants a password. Start me with -password and the "
        "password set in the plug-in.");
  } else {
    console_.say(
        "VirtualDJ's Network Control refused the password. Start me with -password and "
        "the password set in the plug-in.");
  }
}

void PollLoop::noteSilence(bool live) {
  const text::Time now = clock_.Steady();
  // A 401 comes from a Network Control that is there, and notePassword tells why it is not read.
  if (live || !portsThatSaid(network_, PortAnswer::Password).empty()) {
    folder_.NetworkAnswered();
    lastAnswer_ = now;
    silenceSaid_ = false;
    return;
  }
  // Another program on a port is told at once, the first time it answers there.
  bool otherUnsaid = false;
  for (int64_t port : portsThatSaid(network_, PortAnswer::Other)) {
    if (std::find(othersSaid_.begin(), othersSaid_.end(), port) != othersSaid_.end()) continue;
    othersSaid_.push_back(port);
    otherUnsaid = true;
  }
  if (!otherUnsaid && (silenceSaid_ || now - lastAnswer_ < kSilenceBeforeTelling)) return;
  silenceSaid_ = true;
  console_.sayText(silenceLine());
}

std::string PollLoop::silenceLine() const {
  const std::string loss =
      "tracks show up once VirtualDJ writes them down, and what comes next isn't shown.";
  const std::vector<int64_t> silent = portsThatSaid(network_, PortAnswer::Silent);
  const std::vector<int64_t> other = portsThatSaid(network_, PortAnswer::Other);
  if (other.empty() && lastAnswer_.isZero()) {
    // Most DJs have no Network Control (it needs a Pro licence): for them this is how it works.
    return "Reading VirtualDJ's history: tracks show up about a minute after they start, and "
           "your page shows no \"Up next\". For live reading, see \"Switching on Network "
           "Control in VirtualDJ\" in the README.";
  }
  if (other.empty()) {
    return "VirtualDJ's Network Control doesn't answer on " + portNames(silent, "or") +
           ", so I'm reading its history: " + loss;
  }
  std::string line =
      "What answers on " + portNames(other, "and") + " isn't VirtualDJ's Network Control";
  if (!silent.empty()) line += ", and nothing answers on " + portNames(silent, "or");
  return line + ", so I'm reading VirtualDJ's history: " + loss +
         " Without Network Control, nothing needs doing. With it, give it a port of its own and "
         "start me with -port and that port.";
}

bool PollLoop::readLive(std::vector<music::Track>& fresh, music::TrackList& upNext) {
  platform::Result<music::TrackList> polled = network_.Poll();
  if (polled.error().kind() == platform::ErrorKind::OtherProgram) return false;
  if (!polled.ok()) return true;
  if (polled.value()) fresh = std::move(*polled.value());
  upNext = network_.TakeUpNext();
  return true;
}

void PollLoop::noteLive() {
  if (mode_ == Source::Live && livePort_ == network_.port()) return;
  console_.say(
      "Reading VirtualDJ live (Network Control on port %d). Tracks show up about 20 seconds "
      "after they go on air.",
      network_.port());
  mode_ = Source::Live;
  livePort_ = network_.port();
}

bool PollLoop::send() {
  const PostShape shape = refused_.Next(unsent_.size(), pendingUpNext_.has_value());
  const auto carried = unsent_.begin() + static_cast<std::ptrdiff_t>(shape.tracks);
  const std::string body =
      payload(std::vector<music::Track>(unsent_.begin(), carried),
              shape.upNext ? pendingUpNext_ : music::TrackList(), env_.clock().zone());
  platform::Result<apiReply> reply = service_.call("POST", body);
  const platform::Error& failure = reply.error();
  if (failure.kind() == platform::ErrorKind::Refused) {
    console_.say(
        "Your key stopped working. It may have been replaced on your dashboard. "
        "Restart me and paste the new one.");
    reportSave(console_, forgetKey(env_, service_.base()));
    return false;
  }
  // Ctrl+C abandoned the post: it counts as not sent, and the run ends at the next wait.
  if (failure.kind() == platform::ErrorKind::Abandoned) return true;
  if (failure) {
    retry_.Failed(clock_.Steady(), failure.retryAfter());
    noteFailure(failure);
    leaveOut(refused_.Failed(body, shape, unsent_.size(),
                             failure.kind() == platform::ErrorKind::RefusedContent),
             failure);
    return true;
  }
  retry_.Succeeded();
  if (failing_.End()) console_.say("Sending works again.");
  for (auto track = unsent_.begin(); track != carried; ++track) {
    console_.say("Now playing: %s", trackName(*track));
  }
  if (shape.upNext && !pendingUpNext_->empty()) {
    console_.say("Up next: %s", pendingUpNext_->front().Title);
  }
  if (reply.value().RequestsPlayed > 0) {
    console_.say("Marked %d song request(s) as played.", reply.value().RequestsPlayed);
  }
  unsent_.erase(unsent_.begin(), carried);
  if (shape.upNext) pendingUpNext_.reset();
  refused_.Sent(unsent_.size());
  changed_ = true;
  return true;
}

void PollLoop::leaveOut(AfterFailure next, const platform::Error& error) {
  if (next == AfterFailure::DropTrack) {
    console_.say(
        "Couldn't send \xE2\x80\x9C%s\xE2\x80\x9D (%v), so it's left out. The other "
        "tracks go on.",
        trackName(unsent_.front()), error);
    unsent_.erase(unsent_.begin());
    changed_ = true;
  } else if (next == AfterFailure::DropUpNext) {
    console_.say("Couldn't send what's up next (%v), so it's left out. The tracks go on.", error);
    pendingUpNext_.reset();
  }
}

void PollLoop::noteFailure(const platform::Error& error) {
  if (failing_.Tell(error.message(), clock_.Steady()))
    console_.say("Couldn't send (%v). Will try again.", error);
}

std::string payload(const std::vector<music::Track>& tracks, const music::TrackList& upNext,
                    const platform::TimeZone& zone) {
  std::string body = "{\"tracks\":";
  bool ok = true;
  if (tracks.empty()) {
    body += "null";  // "tracks" is never an empty array
  } else {
    ok = music::appendTrackArrayJson(body, tracks, zone);
  }
  if (upNext) {
    body += ",\"upNext\":";
    ok = ok && music::appendTrackListJson(body, upNext, zone);
  }
  body += '}';
  return ok ? body : std::string();
}

}  // namespace app
