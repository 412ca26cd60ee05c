/*
 * Each tick reads tracks from VirtualDJ, live or else from its history, drops plays already handed
 * on and posts the rest to the service. Tick gathers into local lists, handOn passes them through
 * plays_ into outbox_, and send posts from the outbox once its wait is over. Run gives the plays
 * and the unsent tracks to memory_ after a tick, and once more when the run ends, whatever ended
 * it.
 */
#include "app/loop.h"

#include <utility>

#include "app/config.h"
#include "app/play_memory.h"
#include "history/folders.h"

namespace app {

namespace {

// What the outbox acts on of a failed post.
core::PostFailure postFailure(const platform::Error& error) {
  return {error.kind() == platform::ErrorKind::RefusedContent, error.retryAfter(), error.message()};
}

}  // namespace

// folder_ keeps a reference to history_, so history_ has to stay declared before it.
PollLoop::PollLoop(site& service, const LoopSettings& settings, platform::Env& env,
                   Console& console, core::RetryWait::Draw draw)
    : service_(service),
      env_(env),
      console_(console),
      network_(settings.ports, settings.password, env, settings.queryTimeout),
      history_(env),
      folder_(settings.history, history_, env, console),
      narrator_(!settings.password.empty()),
      outbox_(std::move(draw)),
      memory_(settings.memory, service.base(), env, console) {
  PlayMemory memory = memory_.Load();
  for (core::RecentPlays::Play& p : memory.plays) plays_.Restore(std::move(p));
  outbox_.Restore(std::move(memory.unsent));
}

void PollLoop::Run(platform::LoopEvents& events) {
  for (;;) {
    if (events.Next() == platform::LoopEvent::Interrupt) {
      console_.print("");
      console_.say("Stopped. Your page shows nothing new until you start me again.");
      break;
    }
    // A refused key skips Keep, but KeepForNextRun below still gets the unsent tracks.
    if (!Tick()) break;
    memory_.Keep(plays_, outbox_.unsent());
  }
  memory_.KeepForNextRun(plays_, outbox_.unsent());
}

bool PollLoop::Tick() {
  std::vector<music::Track> logged;  // from the history
  std::vector<music::Track> onAir;   // from live reading
  music::TrackList upNext;
  const bool live = network_.Available() && readLive(onAir, upNext);
  // Ctrl+C abandons the query: the run ends at the next wait, with no word about reading modes.
  if (!live && env_.InterruptPending()) return true;
  // These two calls are how the narrator gets the port reports; they come before the history step,
  // which asks it answered() to word the folder warning.
  notePassword(live);
  noteSilence(live);
  if (live) {
    if (!history_.Begun()) firstLook(logged);  // no tick has looked at the history
    noteLive();
  } else if (!readHistory(logged)) {
    // With no readable folder nothing is posted this tick; what is pending stays in the outbox.
    return true;
  }
  handOn(Source::History, logged);
  handOn(Source::Live, onAir);
  outbox_.ReplaceUpNext(std::move(upNext));
  // What came during a wait after failed posts waits with the rest.
  if (!outbox_.Due(env_.clock().Steady())) return true;
  return send();
}

// Uses Find and not Check, so a missing folder prints nothing while live reading works. Find then
// calls Begin itself, which keeps this look from being repeated.
void PollLoop::firstLook(std::vector<music::Track>& logged) {
  if (folder_.Find(narrator_.answered()).empty()) logged = pollHistory();
}

std::vector<music::Track> PollLoop::pollHistory() {
  std::vector<music::Track> logged = history_.Poll();
  for (const music::Track& track : history_.TakeHandled()) {
    plays_.Handled(track);
    memory_.Changed();
  }
  return logged;
}

void PollLoop::handOn(Source source, std::vector<music::Track>& tracks) {
  for (music::Track& track : tracks) {
    if (!plays_.Admit(source, track)) continue;
    // Must come before Add, which takes the track by move.
    if (source == Source::History) network_.PlayedElsewhere(track);
    outbox_.Add(std::move(track));
    memory_.Changed();
  }
}

bool PollLoop::readHistory(std::vector<music::Track>& fresh) {
  if (!folder_.Check(narrator_.answered())) return false;
  // VirtualDJ's settings are read only when the narrator tells that history reading begins.
  const bool off = narrator_.HistoryBegins() && history::historyOff(env_, history_.folder());
  for (const std::string& line : narrator_.HistoryLines(history_.folder(), off)) {
    console_.sayText(line);
  }
  fresh = pollHistory();
  for (const std::string& playlist : history_.TakeSkippedLines()) {
    console_.say("A line in %s is too long to read; I skipped it.", playlist);
  }
  return true;
}

void PollLoop::notePassword(bool live) {
  console_.sayIfAny(narrator_.PasswordLine(network_.reports(), live));
}

void PollLoop::noteSilence(bool live) {
  console_.sayIfAny(narrator_.SilenceLine(network_.reports(), live, env_.clock().Steady()));
}

bool PollLoop::readLive(std::vector<music::Track>& fresh, music::TrackList& upNext) {
  platform::Result<std::optional<music::Track>> polled = network_.Poll();
  // Only this error sends the tick to the history. After any other failed poll the tick still
  // counts as live, with both lists left empty.
  if (polled.error().kind() == platform::ErrorKind::OtherProgram) return false;
  if (!polled.ok()) return true;
  if (polled.value()) fresh.push_back(std::move(*polled.value()));
  upNext = network_.TakeUpNext();
  return true;
}

void PollLoop::noteLive() { console_.sayIfAny(narrator_.LiveLine(network_.port())); }

bool PollLoop::send() {
  const core::Post post = outbox_.Next(env_.clock().zone());
  platform::Result<apiReply> reply = service_.call("POST", post.body);
  const platform::Error& failure = reply.error();
  // The outbox is not told of this failure, so the post's tracks stay unsent and are kept for the
  // next run.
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
    // The steady time starts the next wait. With an unvaried draw, waits of 3, 6 and 12 s put the
    // tries 3, 9 and 21 s after the first failure.
    const core::LeftOut leftOut = outbox_.Failed(post, postFailure(failure), env_.clock().Steady());
    noteFailure(failure);
    console_.sayIfAny(leftOut.line);
    // An ordinary failure leaves the unsent list as it was; only a track left out makes the memory
    // file stale.
    if (leftOut.track) memory_.Changed();
    return true;
  }
  const std::vector<std::string> sent = outbox_.Sent(post);
  console_.sayIfAny(narrator_.PostSentLine());
  for (const std::string& line : sent) console_.sayText(line);
  if (reply.value().RequestsPlayed > 0) {
    console_.say("Marked %d song request(s) as played.", reply.value().RequestsPlayed);
  }
  memory_.Changed();
  return true;
}

// Steady time keeps the repeat interval right when the computer's clock is set back.
void PollLoop::noteFailure(const platform::Error& error) {
  console_.sayIfAny(narrator_.PostFailedLine(error.message(), env_.clock().Steady()));
}

}  // namespace app
