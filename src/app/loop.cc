#include "app/loop.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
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

// What the outbox acts on of a failed post.
core::PostFailure postFailure(const platform::Error& error) {
  return {error.kind() == platform::ErrorKind::RefusedContent, error.retryAfter(), error.message()};
}

}  // namespace

PollLoop::PollLoop(site& service, const LoopSettings& settings, platform::Env& env,
                   Console& console, core::RetryWait::Draw draw)
    : service_(service),
      env_(env),
      console_(console),
      network_(settings.ports, settings.password, env),
      history_(env),
      folder_(settings.history, history_, env, console),
      outbox_(std::move(draw)),
      memory_(settings.memory, service.base(), env, console) {
  said_.passwordGiven = !settings.password.empty();
  PlayMemory memory = memory_.Load();
  for (RecentPlays::Play& p : memory.plays) plays_.Restore(std::move(p));
  outbox_.Restore(std::move(memory.unsent));
}

void PollLoop::Run(platform::LoopEvents& events) {
  for (;;) {
    if (events.Next() == platform::LoopEvent::Interrupt) {
      console_.print("");
      console_.say("Stopped. Your page shows nothing new until you start me again.");
      memory_.KeepForNextRun(plays_, outbox_.unsent());
      return;
    }
    const bool goOn = Tick();
    memory_.Keep(plays_, outbox_.unsent());
    if (!goOn) {
      memory_.KeepForNextRun(plays_, outbox_.unsent());
      return;
    }
  }
}

bool PollLoop::Tick() {
  std::vector<music::Track> logged;  // from the history
  std::vector<music::Track> onAir;   // from live reading
  music::TrackList upNext;
  const text::Time start = env_.clock().Now();
  bool live = network_.Available();
  // What answers with a clock may still be another program: the poll's answers tell, and the
  // other ports are asked then.
  for (std::size_t tried = 1; live && !readLive(onAir, upNext); ++tried) {
    live = tried < network_.reports().size() && network_.AvailableElsewhere();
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
  handOn(Source::History, logged, start);
  handOn(Source::Live, onAir, start);
  outbox_.ReplaceUpNext(std::move(upNext));
  // What came during a wait after failed posts waits with the rest.
  if (!outbox_.Due(env_.clock().Steady())) return true;
  return send();
}

void PollLoop::firstLook(std::vector<music::Track>& logged) {
  if (folder_.Ready().empty()) logged = pollHistory();
}

std::vector<music::Track> PollLoop::pollHistory() {
  std::vector<music::Track> logged = history_.Poll();
  for (const music::Track& track : history_.TakeHandled()) {
    plays_.Handled(track);
    memory_.Changed();
  }
  return logged;
}

void PollLoop::handOn(Source source, std::vector<music::Track>& tracks, text::Time start) {
  for (music::Track& track : tracks) {
    if (track.PlayedAt.isZero()) track.PlayedAt = env_.clock().Now();
    // The history watcher gives an entry without a time of its own, or with one over 6 hours
    // old, the time it reads it: one not before the tick began.
    const bool ownTime = source == Source::Live || track.PlayedAt < start;
    if (!plays_.Take(source, track, ownTime)) continue;
    if (source == Source::History) network_.PlayedElsewhere(track);
    outbox_.Add(std::move(track));
    memory_.Changed();
  }
}

bool PollLoop::readHistory(std::vector<music::Track>& fresh) {
  if (!folder_.Check()) return false;
  if (said_.mode != Source::History) {
    console_.say("Reading VirtualDJ's history in %s", history_.folder());
    if (history::historyOff(env_, history_.folder())) {
      console_.say(
          "VirtualDJ's history is turned off. In VirtualDJ: Settings \xE2\x86\x92 "
          "Options, search writeHistory, set it to Yes.");
    }
    said_.mode = Source::History;
  }
  fresh = pollHistory();
  for (const std::string& playlist : history_.TakeSkippedLines()) {
    console_.say("A line in %s is too long to read; I skipped it.", playlist);
  }
  return true;
}

void PollLoop::notePassword(bool live) {
  if (live) said_.passwordSaid = false;
  // Any other failure (not running, hanging) tells nothing about the password.
  if (live || said_.passwordSaid || portsThatSaid(network_, PortAnswer::Password).empty()) return;
  said_.passwordSaid = true;
  if (!said_.passwordGiven) {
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
  const text::Time now = env_.clock().Steady();
  // A 401 comes from a Network Control that is there, and notePassword tells why it is not read.
  if (live || !portsThatSaid(network_, PortAnswer::Password).empty()) {
    folder_.NetworkAnswered();
    said_.lastAnswer = now;
    said_.silenceSaid = false;
    return;
  }
  // Another program on a port is told at once, the first time it answers there.
  bool otherUnsaid = false;
  for (int64_t port : portsThatSaid(network_, PortAnswer::Other)) {
    if (std::find(said_.othersSaid.begin(), said_.othersSaid.end(), port) !=
        said_.othersSaid.end()) {
      continue;
    }
    said_.othersSaid.push_back(port);
    otherUnsaid = true;
  }
  if (!otherUnsaid && (said_.silenceSaid || now - said_.lastAnswer < kSilenceBeforeTelling)) {
    return;
  }
  said_.silenceSaid = true;
  console_.sayText(silenceLine());
}

std::string PollLoop::silenceLine() const {
  const std::string loss =
      "tracks show up once VirtualDJ writes them down, and what comes next isn't shown.";
  const std::vector<int64_t> silent = portsThatSaid(network_, PortAnswer::Silent);
  const std::vector<int64_t> other = portsThatSaid(network_, PortAnswer::Other);
  if (other.empty() && said_.lastAnswer.isZero()) {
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
  if (said_.mode == Source::Live && said_.livePort == network_.port()) return;
  console_.say(
      "Reading VirtualDJ live (Network Control on port %d). Tracks show up about 20 seconds "
      "after they go on air.",
      network_.port());
  said_.mode = Source::Live;
  said_.livePort = network_.port();
}

bool PollLoop::send() {
  const core::Post post = outbox_.Next(env_.clock().zone());
  platform::Result<apiReply> reply = service_.call("POST", post.body);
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
    const std::size_t waiting = outbox_.unsent().size();
    const std::string leftOut = outbox_.Failed(post, postFailure(failure), env_.clock().Steady());
    noteFailure(failure);
    if (!leftOut.empty()) console_.sayText(leftOut);
    if (outbox_.unsent().size() != waiting) memory_.Changed();  // a track was left out
    return true;
  }
  const std::vector<std::string> sent = outbox_.Sent(post);
  if (said_.failing.End()) console_.say("Sending works again.");
  for (const std::string& line : sent) console_.sayText(line);
  if (reply.value().RequestsPlayed > 0) {
    console_.say("Marked %d song request(s) as played.", reply.value().RequestsPlayed);
  }
  memory_.Changed();
  return true;
}

void PollLoop::noteFailure(const platform::Error& error) {
  if (said_.failing.Tell(error.message(), env_.clock().Steady()))
    console_.say("Couldn't send (%v). Will try again.", error);
}

}  // namespace app
