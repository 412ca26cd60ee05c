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

namespace {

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
  if (const std::string reading = narrator_.HistoryLine(history_.folder()); !reading.empty()) {
    console_.sayText(reading);
    if (history::historyOff(env_, history_.folder())) {
      console_.say(
          "VirtualDJ's history is turned off. In VirtualDJ: Settings \xE2\x86\x92 "
          "Options, search writeHistory, set it to Yes.");
    }
  }
  fresh = pollHistory();
  for (const std::string& playlist : history_.TakeSkippedLines()) {
    console_.say("A line in %s is too long to read; I skipped it.", playlist);
  }
  return true;
}

void PollLoop::notePassword(bool live) {
  console_.sayIfAny(narrator_.PasswordLine(network_.reports(), live, !settings_.password.empty()));
}

void PollLoop::noteSilence(bool live) {
  const std::string line = narrator_.SilenceLine(network_.reports(), live, clock_.Steady());
  if (narrator_.answered()) folder_.NetworkAnswered();
  console_.sayIfAny(line);
}

bool PollLoop::readLive(std::vector<music::Track>& fresh, music::TrackList& upNext) {
  platform::Result<music::TrackList> polled = network_.Poll();
  if (polled.error().kind() == platform::ErrorKind::OtherProgram) return false;
  if (!polled.ok()) return true;
  if (polled.value()) fresh = std::move(*polled.value());
  upNext = network_.TakeUpNext();
  return true;
}

void PollLoop::noteLive() { console_.sayIfAny(narrator_.LiveLine(network_.port())); }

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
  console_.sayIfAny(narrator_.PostSentLine());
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
  console_.sayIfAny(narrator_.PostFailedLine(error.message(), clock_.Steady()));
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
