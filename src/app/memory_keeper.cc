/*
 * Moves plays and unsent tracks between the running program and one file: Changed() marks a
 * difference, Keep() writes it out with the clock's current time, and notice_ turns the outcome of
 * a write into the line to say, if any.
 */
#include "app/memory_keeper.h"

#include <deque>
#include <utility>

namespace app {

MemoryKeeper::MemoryKeeper(std::string path, std::string site, platform::Env& env, Console& console)
    : path_(std::move(path)), site_(std::move(site)), env_(env), console_(console) {}

PlayMemory MemoryKeeper::Load() const {
  return loadPlayMemory(env_, path_, site_, env_.clock().Now());
}

void MemoryKeeper::Keep(const core::RecentPlays& plays, const std::vector<music::Track>& unsent) {
  if (path_.empty() || !changed_) return;
  // Cleared before the write and not set again on failure, so a failed write is repeated only
  // after another Changed().
  changed_ = false;
  const std::deque<core::RecentPlays::Play>& kept = plays.plays();
  const platform::Error error = savePlayMemory(
      env_, path_, PlayMemory{site_, {kept.begin(), kept.end()}, unsent}, env_.clock().Now());
  if (error) {
    console_.sayIfAny(notice_.WriteFailed(error.message()));
  } else {
    notice_.Written();
  }
}

void MemoryKeeper::KeepForNextRun(const core::RecentPlays& plays,
                                  const std::vector<music::Track>& unsent) {
  Keep(plays, unsent);
  if (!path_.empty()) console_.sayIfAny(notice_.EndLine(unsent.size()));
}

}  // namespace app
