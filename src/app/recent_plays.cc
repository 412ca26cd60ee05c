#include "app/recent_plays.h"

#include <algorithm>
#include <string_view>

#include "network/answers.h"
#include "text/case.h"

namespace app {

namespace {

bool equalNames(std::string_view a, std::string_view b) {
  return text::equalFold(network::withoutQuotes(a), network::withoutQuotes(b));
}

// Whether the track goes by the title: as given or, when history reading joined a remix to
// it, without.
bool goesBy(const music::Track& t, std::string_view title) {
  return equalNames(t.Title, title) || (!t.bareTitle.empty() && equalNames(t.bareTitle, title));
}

bool sameSong(const music::Track& a, const music::Track& b) {
  return equalNames(a.Artist, b.Artist) &&
         (goesBy(a, b.Title) || (!b.bareTitle.empty() && goesBy(a, b.bareTitle)));
}

text::Duration apart(text::Time a, text::Time b) { return a > b ? a - b : b - a; }

}  // namespace

bool RecentPlays::otherSongBetween(const music::Track& track, text::Time a, text::Time b) const {
  const text::Time from = std::min(a, b);
  const text::Time to = std::max(a, b);
  return std::any_of(plays_.begin(), plays_.end(), [&](const Play& p) {
    // The strict bounds leave out plays at exactly either time.
    return from < p.track.PlayedAt && p.track.PlayedAt < to && !sameSong(p.track, track);
  });
}

bool RecentPlays::Take(Source source, const music::Track& track, bool ownTime) {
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
    if (nearest->handedOn) return false;
  }
  // A play logged before the start, and seen live now, goes out once all the same.
  remember({source, track, nearest != nullptr, true});
  return true;
}

void RecentPlays::Handled(const music::Track& track) {
  remember({Source::History, track, false, false});
}

void RecentPlays::remember(Play play) {
  plays_.push_back(std::move(play));
  if (plays_.size() > kKept) plays_.pop_front();
}

}  // namespace app
