#include "app/recent_plays.h"

#include <algorithm>

namespace app {

bool RecentPlays::Take(Source source, const history::Track& track) {
  const text::Time t = track.PlayedAt;
  auto samePlay = [&](const Play& p) {
    const text::Time u = p.track.PlayedAt;
    return p.source != source && p.track.same(track) &&
           (t > u ? t - u : u - t) <= kSamePlayWithin;
  };
  if (auto it = std::find_if(plays_.begin(), plays_.end(), samePlay); it != plays_.end()) {
    plays_.erase(it);
    return false;
  }
  plays_.push_back({source, track});
  if (plays_.size() > kKept) plays_.pop_front();
  return true;
}

}  // namespace app
