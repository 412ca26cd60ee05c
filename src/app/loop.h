#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/console.h"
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
  // Reads history; false when no History folder is known yet (the tick then ends).
  bool readHistory(std::vector<history::Track>& fresh);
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
  text::Time lastFolderWarning_;  // the zero time: never warned
  std::vector<history::Track> unsent_;
  history::TrackList pendingUpNext_;
};

// The body of a post: {"tracks":[…] or null} and "upNext" when a list is pending. Empty when a
// track's time cannot be written.
std::string payload(const std::vector<history::Track>& tracks, const history::TrackList& upNext);

}  // namespace app
