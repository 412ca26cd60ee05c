#include "app/recent_plays.h"

#include <algorithm>

namespace app {

bool RecentPlays::Take(Source source, const history::Track& track) {
  const text::Time t = track.PlayedAt;
  auto apart = [&](const Play& p) {
    const text::Time u = p.track.PlayedAt;
    return t > u ? t - u : u - t;
  };
  auto samePlay = [&](const Play& p) {
    return p.source != source && p.track.same(track) && apart(p) <= kSamePlayWithin;
  };
  auto it = std::find_if(plays_.begin(), plays_.end(), samePlay);
  if (it == plays_.end() && !plays_.empty()) {
    // Still the newest play: live reading that comes back in the middle of a long track times
    // it from its return, and history reading that comes back logs it where it began.
    const Play& newest = plays_.back();
    if (newest.source != source && newest.track.same(track) && apart(newest) <= kNewestWithin) {
      it = plays_.end() - 1;
    }
  }
  if (it != plays_.end()) {
    plays_.erase(it);
    return false;
  }
  plays_.push_back({source, track});
  if (plays_.size() > kKept) plays_.pop_front();
  return true;
}

}  // namespace app
