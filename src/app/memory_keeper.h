#pragma once

#include <string>
#include <vector>

#include "app/console.h"
#include "app/play_memory.h"
#include "core/memory_notice.h"
#include "core/recent_plays.h"
#include "music/track.h"
#include "platform/env.h"

namespace app {

// Keeps the loop's plays and its unsent tracks in the memory file (PlayMemory) for the next run:
// it writes the file again after a change, says once that it could not, and at the end of the
// run says how many tracks wait for the next one (core::MemoryNotice decides what is said).
class MemoryKeeper {
 public:
  // The file at `path` (empty: none, and nothing is kept) for the service address `site`. The
  // Env and the console must outlive the keeper.
  MemoryKeeper(std::string path, std::string site, platform::Env& env, Console& console);

  // What the last run with the same service address kept (loadPlayMemory); empty without a file.
  PlayMemory Load() const;
  // The plays or the unsent tracks changed since the file was last written.
  void Changed() { changed_ = true; }
  // Writes the file when something changed; the failure to write it is said once, until a
  // write works again.
  void Keep(const core::RecentPlays& plays, const std::vector<music::Track>& unsent);
  // At the end of the run: keeps, and says that the unsent tracks go out with the next run.
  void KeepForNextRun(const core::RecentPlays& plays, const std::vector<music::Track>& unsent);

 private:
  std::string path_;
  std::string site_;
  platform::Env& env_;
  Console& console_;
  bool changed_ = false;  // since the file was last written
  core::MemoryNotice notice_;
};

}  // namespace app
