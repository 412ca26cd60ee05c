#include "core/recent_plays.h"

#include <algorithm>

namespace core {

namespace {

text::Duration apart(text::Time a, text::Time b) { return a > b ? a - b : b - a; }

}  // namespace

bool RecentPlays::otherSongBetween(const music::Track& track, text::Time a, text::Time b) const {
  const text::Time from = std::min(a, b);
  const text::Time to = std::max(a, b);
  return std::any_of(plays_.begin(), plays_.end(), [&](const Play& p) {
    return from < p.track.PlayedAt && p.track.PlayedAt < to && !p.track.same(track);
  });
}

const RecentPlays::Play* RecentPlays::lastHandedOn() const {
  for (auto it = plays_.rbegin(); it != plays_.rend(); ++it) {
    if (it->handedOn) return &*it;
  }
  return nullptr;
}

bool RecentPlays::Admit(Source source, const music::Track& track) {
  const text::Time t = track.PlayedAt;
  const bool ownTime = track.ownTime;
  const bool timedEntry = source == Source::History && ownTime;
  const Play* last = lastHandedOn();
  if (source == Source::Live && last != nullptr && last->earlier && last->track.same(track) &&
      last->track.PlayedAt <= t &&
      (t - last->track.PlayedAt <= kOnAirWithin || t < music::playEnd(last->track))) {
    return false;  // still on air when the program started again
  }
  Play* nearest = nullptr;
  for (Play& p : plays_) {
    if (p.source == source || p.paired || !p.track.same(track)) continue;
    if (!ownTime) {  // its time tells nothing: the oldest play
      if (nearest == nullptr || p.track.PlayedAt < nearest->track.PlayedAt) nearest = &p;
      continue;
    }
    const text::Duration d = apart(t, p.track.PlayedAt);
    if (d > kOnAirWithin) continue;
    if (d > kSamePlayWithin && otherSongBetween(track, t, p.track.PlayedAt)) continue;
    if (nearest == nullptr || d < apart(t, nearest->track.PlayedAt)) nearest = &p;
  }
  music::Track taken = track;
  if (nearest != nullptr) {
    nearest->paired = true;
    // The history knows the song's length; the play either source times knows it from there.
    if (nearest->track.length == text::Duration::zero()) nearest->track.length = track.length;
    if (taken.length == text::Duration::zero()) taken.length = nearest->track.length;
    if (nearest->handedOn) return false;
  }
  if (timedEntry && std::any_of(plays_.begin(), plays_.end(), [&](const Play& p) {
        return p.track.PlayedAt.sec == t.sec && p.track.same(track);
      })) {
    return false;  // logged again with its time
  }
  if (timedEntry && last != nullptr && last->track.same(track) && last->track.PlayedAt <= t &&
      t < music::playEnd(last->track) && !otherSongBetween(track, last->track.PlayedAt, t)) {
    return false;  // logged again with a new time, the song not over yet
  }
  // A play logged before the start, and seen live now, goes out once all the same.
  remember({source, std::move(taken), nearest != nullptr, true, false});
  return true;
}

void RecentPlays::Handled(const music::Track& track) {
  remember({Source::History, track, false, false, false});
}

void RecentPlays::Restore(Play play) {
  play.earlier = true;
  play.paired = false;
  remember(std::move(play));
}

void RecentPlays::remember(Play play) {
  plays_.push_back(std::move(play));
  if (plays_.size() > kKept) plays_.pop_front();
}

}  // namespace core
