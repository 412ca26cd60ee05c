#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/deck.h"
#include "music/track.h"
#include "text/time.h"

namespace core {

// Which track is on air, as the decks show it poll by poll: a track counts as played once it
// has stood on air for 20 seconds, and is reported then, once, with the time it was first seen.
// A track reported last is not reported again while it stays on air or comes back; another
// track in between makes it a new play.
class OnAir {
 public:
  // The deck on air among `decks`: the one chosen by the last poll while it stays audible with
  // a title; otherwise the lowest-numbered such deck. Null when none is.
  const deckState* choose(const std::vector<deckState>& decks) const;

  // One poll's snapshot, read at `now` (the time of day: the play's time) and `steady` (a steady
  // reading: the 20-second wait). Returns the play newly confirmed, or nothing. A sandbox
  // snapshot changes nothing.
  std::optional<music::Track> Update(const DeckSnapshot& snapshot, text::Time now,
                                     text::Time steady);

  // Hears of a play that the history handed on: newer than the last track reported, it takes
  // that place as the history named it (music::Track::same knows it by its title without the
  // remix and the quotes, as the decks name it), so that it is not reported while it goes on
  // playing and the track before it is a new play when it comes on air again.
  void PlayedElsewhere(const music::Track& played);

  // The on-air track waiting for confirmation; empty when none. PlayedAt unset.
  const music::Track& unconfirmed() const { return unconfirmed_; }
  // The tracks reported (and plays heard of), oldest first, at most 10; the newest is the last
  // play.
  const std::vector<music::Track>& recent() const { return recent_; }

 private:
  // The newest of recent_; an empty track before any.
  const music::Track& lastPlay() const;
  // Takes a reported track into recent_.
  void remember(music::Track played);

  int lastDeck_ = 0;              // deck chosen as on air by the last poll; 0 for none
  music::Track unconfirmed_;      // on-air track waiting for confirmation; PlayedAt unset
  text::Time unconfirmedSince_;   // the time of day when it was taken
  text::Time unconfirmedSteady_;  // the steady reading then, for the wait
  std::vector<music::Track> recent_;
};

}  // namespace core
