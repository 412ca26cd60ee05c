#include "app/recent_plays.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "text/case.h"

namespace app {

namespace {

// A track's titles: as given and, when history reading joined a remix to it, without.
std::vector<std::string_view> titles(const history::Track& t) {
  if (t.bareTitle.empty()) return {t.Title};
  return {t.Title, t.bareTitle};
}

bool sameSong(const history::Track& a, const history::Track& b) {
  if (!text::equalFold(a.Artist, b.Artist)) return false;
  for (std::string_view x : titles(a)) {
    for (std::string_view y : titles(b)) {
      if (text::equalFold(x, y)) return true;
    }
  }
  return false;
}

text::Duration apart(text::Time a, text::Time b) { return a > b ? a - b : b - a; }

}  // namespace

bool RecentPlays::otherSongBetween(const history::Track& track, text::Time a,
                                   text::Time b) const {
  const text::Time from = std::min(a, b);
  const text::Time to = std::max(a, b);
  return std::any_of(plays_.begin(), plays_.end(), [&](const Play& p) {
    return from < p.track.PlayedAt && p.track.PlayedAt < to && !sameSong(p.track, track);
  });
}

bool RecentPlays::Take(Source source, const history::Track& track, bool ownTime) {
  const text::Time t = track.PlayedAt;
  Play* nearest = nullptr;
  for (Play& p : plays_) {
    if (p.source == source || p.paired || !sameSong(p.track, track)) continue;
    if (!ownTime) {  // its time tells nothing: the oldest play
      if (nearest == nullptr || p.track.PlayedAt < nearest->track.PlayedAt) nearest = &p;
      continue;
    }
    const text::Duration d = apart(t, p.track.PlayedAt);
    if (d > kOnAirWithin) continue;
    if (d > kSamePlayWithin && otherSongBetween(track, t, p.track.PlayedAt)) continue;
    if (nearest == nullptr || d < apart(t, nearest->track.PlayedAt)) nearest = &p;
  }
  if (nearest != nullptr) {
    nearest->paired = true;
    return false;
  }
  plays_.push_back({source, track});
  if (plays_.size() > kKept) plays_.pop_front();
  return true;
}

}  // namespace app
