/*
 * Picks the next track from the decks, and decides when a list of coming tracks is to be handed
 * over. Update restarts the wait when the list changes, and raises a flag once it has stood long
 * enough; Take lowers the flag and stamps the time from which the resend is counted.
 */
#include "network/up_next.h"

#include <chrono>

#include "network/same_list.h"

namespace network {

namespace {

constexpr std::chrono::seconds kResendAfter{300};

}  // namespace

music::TrackList deckUpNext(const std::vector<deckState>& decks, const deckState* onAir,
                            const music::Track& unconfirmed,
                            const std::vector<music::Track>& recent) {
  for (const deckState& d : decks) {
    if (d.audible || d.track.Title.empty()) continue;
    if (onAir != nullptr && d.track.same(onAir->track)) continue;
    if (d.track.same(unconfirmed)) continue;
    bool played = false;
    for (const music::Track& r : recent) played = played || d.track.same(r);
    if (played) continue;
    return std::vector<music::Track>{{d.track.Title, d.track.Artist, text::Time{}}};
  }
  return std::nullopt;
}

void UpNext::Update(const music::TrackList& list, text::Duration wait) {
  const text::Time now = clock_.Steady();
  if (!sameList(list, seen_)) {
    // Replaced only on a real change, so a list that differs just in case keeps its first spelling
    // and its waiting time.
    seen_ = list;
    seenSince_ = now;
    return;
  }
  if (now - seenSince_ < wait) return;
  if (!sameList(seen_, confirmed_)) {
    confirmed_ = seen_;
    ready_ = true;
    return;
  }
  // The news that nothing comes next is not repeated, and is never given if no list was confirmed
  // before.
  if (!confirmed_ || confirmed_->empty()) return;
  if (now - taken_ < kResendAfter) return;
  ready_ = true;
}

music::TrackList UpNext::Take() {
  if (!ready_) return std::nullopt;
  ready_ = false;
  taken_ = clock_.Steady();
  // Absent would mean that nothing is due, so a confirmed absence goes out as an empty list.
  if (!confirmed_) return std::vector<music::Track>{};
  return confirmed_;
}

}  // namespace network
