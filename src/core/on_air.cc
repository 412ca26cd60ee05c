#include "core/on_air.h"

#include <chrono>
#include <utility>

namespace core {

namespace {

// How long a track must stay the on-air choice before it is reported.
constexpr std::chrono::seconds kConfirmAfter{20};
// How many reported tracks are remembered, so that they are not taken for tracks to come.
constexpr std::size_t kRecentMax = 10;

bool canBeOnAir(const deckState& d) { return d.audible && !d.track.Title.empty(); }

}  // namespace

const deckState* OnAir::choose(const std::vector<deckState>& decks) const {
  for (const deckState& d : decks) {
    if (d.deck == lastDeck_ && canBeOnAir(d)) return &d;
  }
  for (const deckState& d : decks) {
    if (canBeOnAir(d)) return &d;
  }
  return nullptr;
}

std::optional<music::Track> OnAir::Update(const DeckSnapshot& snapshot, text::Time now,
                                          text::Time steady) {
  if (snapshot.sandbox) return std::nullopt;
  const deckState* onAir = choose(snapshot.decks);
  if (onAir == nullptr) {
    lastDeck_ = 0;
    return std::nullopt;
  }
  lastDeck_ = onAir->deck;
  const music::Track& t = onAir->track;
  if (t.same(lastPlay())) {
    unconfirmed_ = music::Track{};
    return std::nullopt;
  }
  if (!t.same(unconfirmed_)) {
    unconfirmed_ = music::Track{t.Title, t.Artist, text::Time{}};
    unconfirmedSince_ = now;
    unconfirmedSteady_ = steady;
    return std::nullopt;
  }
  if (steady - unconfirmedSteady_ < kConfirmAfter) return std::nullopt;

  music::Track reported{t.Title, t.Artist, unconfirmedSince_};
  unconfirmed_ = music::Track{};
  remember(reported);
  return reported;
}

void OnAir::PlayedElsewhere(const music::Track& played) {
  if (played.PlayedAt < lastPlay().PlayedAt) return;  // the history catching up on older plays
  remember(played);
}

const music::Track& OnAir::lastPlay() const {
  static const music::Track none;
  return recent_.empty() ? none : recent_.back();
}

void OnAir::remember(music::Track played) {
  recent_.push_back(std::move(played));
  if (recent_.size() > kRecentMax) recent_.erase(recent_.begin());
}

}  // namespace core
