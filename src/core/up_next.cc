/*
 * Works out on each poll what comes next and holds it back until it has stood long enough. Step
 * picks one source, automix before the decks, and gives its list to Update, which sets ready_ once
 * the list is due; Take hands the list over and clears the flag.
 */
#include "core/up_next.h"

#include <chrono>

#include "core/same_list.h"

namespace core {

namespace {

constexpr std::chrono::seconds kResendAfter{300};
// How long an up-next list must stand: automix's, and that of a silent loaded deck.
constexpr std::chrono::seconds kAutomixWait{10};
constexpr std::chrono::seconds kDeckWait{60};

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

void UpNext::Step(const DeckSnapshot& snapshot, const OnAir& onAir, text::Time steady) {
  if (snapshot.sandbox) return;
  if (snapshot.automix && !snapshot.automix->empty()) {
    Update(snapshot.automix, kAutomixWait, steady);
    return;
  }
  const std::vector<deckState>& decks = snapshot.decks;
  if (music::TrackList deck =
          deckUpNext(decks, onAir.choose(decks), onAir.unconfirmed(), onAir.recent())) {
    Update(deck, kDeckWait, steady);
    return;
  }
  Update(std::nullopt, kAutomixWait, steady);
}

void UpNext::Update(const music::TrackList& list, text::Duration wait, text::Time steady) {
  // A change only restarts the wait; confirmed_ stays as it was until the new list has stood.
  if (!sameList(list, seen_)) {
    seen_ = list;
    seenSince_ = steady;
    return;
  }
  if (steady - seenSince_ < wait) return;
  // An absent list equals the initial confirmed_, so nothing is announced before a first list was
  // confirmed.
  if (!sameList(seen_, confirmed_)) {
    confirmed_ = seen_;
    ready_ = true;
    return;
  }
  if (!confirmed_ || confirmed_->empty()) return;
  // Counted from Take: a list taken at 12 s is due again from 312 s.
  if (steady - taken_ < kResendAfter) return;
  ready_ = true;
}

music::TrackList UpNext::Take(text::Time steady) {
  if (!ready_) return std::nullopt;
  ready_ = false;
  taken_ = steady;
  // An absent list here would read as nothing due.
  if (!confirmed_) return std::vector<music::Track>{};
  return confirmed_;
}

}  // namespace core
