#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/history_folder.h"
#include "app/memory_keeper.h"
#include "app/site.h"
#include "core/narrator.h"
#include "core/outbox.h"
#include "core/recent_plays.h"
#include "core/retry_wait.h"
#include "core/source.h"
#include "history/history_watcher.h"
#include "music/track.h"
#include "network/network_watcher.h"
#include "platform/env.h"
#include "platform/ticker.h"

namespace app {

using core::Source;

// How often the loop reads VirtualDJ.
inline constexpr std::chrono::seconds kTickPeriod{3};

// What the loop takes from the command line.
struct LoopSettings {
  std::vector<int64_t> ports;  // where Network Control may listen, in the order tried; not empty
  std::string password;
  std::string history;  // the -history value; empty to look in VirtualDJ's usual places
  std::string memory;   // the file that keeps the plays across runs (PlayMemory); empty: none
  // Each Network Control query's time limit.
  std::chrono::milliseconds queryTimeout = network::NetworkWatcher::kQueryTimeout;
};

// The poll-and-send loop: every tick it reads VirtualDJ live over Network Control or, when that
// is silent, from its History folder, posts what is new to the service, and tells the DJ on the
// console what it reads and what goes wrong. No play that either source read is lost, and none
// is posted twice. It joins the two watchers, the plays handed on, the outbox (what the service
// has not yet taken) and the memory file; it runs on the program's one thread.
class PollLoop {
 public:
  // Reads the world and saves the settings through `env`, which must outlive the loop. `draw`
  // varies the waits after failed posts (from the system's seed in a run, fixed in tests).
  PollLoop(site& service, const LoopSettings& settings, platform::Env& env, Console& console,
           core::RetryWait::Draw draw);

  // Runs until the console interrupt or until the service refuses the key. The interrupt
  // abandons an exchange in flight (platform::HttpClient); the tick then ends without a word, and
  // what it would have posted counts as not sent. What is not sent when the run ends is kept
  // for the next run, and the console says so.
  void Run(platform::LoopEvents& events);

  // One tick: reads VirtualDJ live, or else its history; hands the new plays and a new up-next
  // list on to the outbox (core::Outbox); and posts what is pending unless a wait after failed
  // posts runs. On a post that goes through, the console says "Now playing" per track and "Up
  // next" for the first of the list, and what it carried leaves the outbox; on a failure it
  // stays, except what the service refused alone for what it is. False when the run must end
  // because the key was refused.
  //
  // No play that either source read is lost, and none is posted twice. When history reading
  // resumes after live reading, it reads what VirtualDJ logged meanwhile, and RecentPlays drops
  // what live reading already handed on. So a track confirmed live and logged in the history
  // 45 s later goes out once, however often Network Control comes and goes, and a track that
  // live reading never confirmed (it ended before its 20 s, or Network Control went first)
  // comes from the history. A play handed on by either source is also the last play for live
  // reading (NetworkWatcher::PlayedElsewhere), so that the track before it is a new play when it
  // comes on air again. A run that begins live takes the history's first look at its first
  // tick, so that only what is logged from then on is new.
  //
  // Across runs. With a memory file (LoopSettings::memory), the loop starts from what the last
  // run with the same service address kept there (PlayMemory): its plays are remembered, so
  // that neither source posts them again, and its unsent tracks are pending, with their own
  // play times. After a tick that handed anything on or sent anything, the file is written
  // again. A post whose reply was lost counts as not sent: at least once, the same track goes
  // again with the same playedAt.
  bool Tick();

 private:
  // Reads history; false when no History folder can be read yet (the tick then ends).
  bool readHistory(std::vector<music::Track>& fresh);
  // The history's first look, on a first tick that reads live: what the playlists hold now is
  // handled, what is logged from now on is new when history reading comes.
  void firstLook(std::vector<music::Track>& logged);
  // The history's news; what it counted as handled joins the plays remembered.
  std::vector<music::Track> pollHistory();
  // Hands the tracks of one source on to the unsent list, as far as they are new plays.
  void handOn(Source source, std::vector<music::Track>& tracks);
  // Says that Network Control wants a password, after a tick's "get_clock"
  // (core::Narrator::PasswordLine).
  void notePassword(bool live);
  // Says why the history is read while Network Control does not answer, after a tick's
  // "get_clock" (core::Narrator::SilenceLine).
  void noteSilence(bool live);
  // Polls Network Control; false, with nothing read, when the poll's answers show another
  // program on every port that answered.
  bool readLive(std::vector<music::Track>& fresh, music::TrackList& upNext);
  // Says that live reading begins, or goes on through another port, after the history's first
  // look: a play logged after the line is news.
  void noteLive();
  // Posts what the outbox holds; false when the key was refused. After a failed post the loop
  // goes on reading VirtualDJ on every tick but posts again only once the outbox's wait is over:
  // a new track does not cut the wait short, it goes with the next post. Once a post goes
  // through again, the console says so.
  bool send();
  // Says that a post failed: at the first failure, again when the cause changes, and otherwise
  // at most every kFailureRepeat (core::Narrator::PostFailedLine).
  void noteFailure(const platform::Error& error);

  site& service_;
  platform::Env& env_;
  Console& console_;
  network::NetworkWatcher network_;
  history::HistoryWatcher history_;
  HistoryFolder folder_;     // asks history_ to follow the folder it finds
  core::Narrator narrator_;  // what the console says of the reading and the posts, and when
  core::RecentPlays plays_;
  core::Outbox outbox_;
  MemoryKeeper memory_;
};

}  // namespace app
