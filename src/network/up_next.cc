#include "network/up_next.h"

#include <chrono>

#include "network/same_list.h"

namespace network {

namespace {

constexpr std::chrono::seconds kResendAfter{300};

}  // namespace

history::TrackList deckUpNext(const std::vector<deckState>& decks, const deckState* onAir,
                              const history::Track& unconfirmed,
                              const std::vector<history::Track>& recent) {
  for (const deckState& d : decks) {
    if (d.audible || d.track.Title.empty()) continue;
    if (onAir != nullptr && d.track.same(onAir->track)) continue;
    if (d.track.same(unconfirmed)) continue;
    bool played = false;
    for (const history::Track& r : recent) played = played || d.track.same(r);
    if (played) continue;
    return std::vector<history::Track>{{d.track.Title, d.track.Artist, text::Time{}}};
  }
  return std::nullopt;
}

void UpNext::Update(const history::TrackList& list, text::Duration wait) {
  const text::Time now = clock_.Steady();
  if (!sameList(list, seen_)) {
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
  if (!confirmed_ || confirmed_->empty()) return;
  if (now - taken_ < kResendAfter) return;
  ready_ = true;
}

history::TrackList UpNext::Take() {
  if (!ready_) return std::nullopt;
  ready_ = false;
  taken_ = clock_.Steady();
  if (!confirmed_) return std::vector<history::Track>{};
  return confirmed_;
}

}  // namespace network
