#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/recent_plays.h"
#include "app/site.h"
#include "history/history_watcher.h"
#include "history/track.h"
#include "network/network_watcher.h"
#include "platform/clock.h"
#include "platform/key_store.h"
#include "platform/ticker.h"
#include "text/time.h"

namespace app {

// How often the loop reads VirtualDJ.
inline constexpr std::chrono::seconds kTickPeriod{3};

// What the loop takes from the command line.
struct LoopSettings {
  int64_t port = 8080;
  std::string password;
  std::string history;  // the -history value; empty to look in VirtualDJ's usual places
};

// The poll-and-send loop: every tick it reads VirtualDJ live over Network Control or, when that
// is silent, from its History folder, and posts what is new to the service. It owns the two
// watchers and what the service has not yet taken; it runs on the program's one thread.
//
// One play is posted once, whichever source read it: a track that one source hands on is
// dropped when the other source handed on the same track (`same`) with a play time no more
// than 3 minutes apart, or as the newest play of all within 20 minutes. So a track confirmed
// live and logged in the history 45 s later goes out once, however often Network Control comes
// and goes; a track played again later, after another, is a new play. The last 50 plays are
// remembered (RecentPlays). When history reading resumes after live reading, what VirtualDJ
// logged meanwhile counts as the live reading's and is skipped (HistoryWatcher::SkipToEnd).
//
// When Network Control answers 401, it wants a password that was not given or refused the one
// given: the loop says so once each time this starts, and reads the history meanwhile.
class PollLoop {
 public:
  PollLoop(site& service, const LoopSettings& settings, platform::Clock& clock, Console& console,
           const platform::KeyStore& keys);

  // Runs until the console interrupt or until the service refuses the key.
  void Run(platform::LoopEvents& events);

  // One tick. False when the run must end because the key was refused.
  bool Tick();

  // The most tracks kept while the service cannot be reached; the oldest go first.
  static constexpr size_t kMaxUnsent = 50;

  enum class Mode { None, History, Network };
  Mode mode() const { return mode_; }
  const std::vector<history::Track>& unsent() const { return unsent_; }
  const history::TrackList& pendingUpNext() const { return pendingUpNext_; }

 private:
  // Reads history; false when no History folder can be read yet (the tick then ends).
  bool readHistory(std::vector<history::Track>& fresh);
  // The line that says why the History folder cannot be read; empty when it can.
  std::string folderTrouble() const;
  // Says once that Network Control wants a password, after a tick's "get_clock".
  void notePassword(bool live);
  void readLive(std::vector<history::Track>& fresh, history::TrackList& upNext);
  // Posts what is pending; false when the key was refused.
  bool send();

  site& site_;
  LoopSettings settings_;
  platform::Clock& clock_;
  Console& console_;
  const platform::KeyStore& keys_;
  network::NetworkWatcher network_;
  history::HistoryWatcher history_;
  Mode mode_ = Mode::None;
  text::Time lastFolderWarning_;  // steady reading; the zero time: never warned
  bool passwordSaid_ = false;     // that Network Control wants a password, since it last let us in
  RecentPlays plays_;
  std::vector<history::Track> unsent_;
  history::TrackList pendingUpNext_;
};

// The body of a post: {"tracks":[…] or null} and "upNext" when a list is pending. Empty when a
// track's time cannot be written.
std::string payload(const std::vector<history::Track>& tracks, const history::TrackList& upNext);

}  // namespace app
