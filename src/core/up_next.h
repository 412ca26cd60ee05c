#pragma once

#include <vector>

#include "core/deck.h"
#include "core/on_air.h"
#include "music/track.h"
#include "text/time.h"

namespace core {

// The track that the decks show as coming next: the first silent, loaded deck holding a track
// that is neither on air (`onAir`, null for none), nor the on-air track still waiting to be
// confirmed, nor one of the tracks reported lately (such as the one that just ended). Absent
// when no deck shows one.
music::TrackList deckUpNext(const std::vector<deckState>& decks, const deckState* onAir,
                            const music::Track& unconfirmed,
                            const std::vector<music::Track>& recent);

// Steadies the list of tracks coming up next: a list is due once it has stood unchanged for the
// wait given with it; an unchanged non-empty list is due again 300 seconds after the last
// hand-over. The times are steady readings.
class UpNext {
 public:
  // The up-next step of one poll, at the steady reading `steady`, before the on-air update of
  // the same poll: automix's list, which must stand 10 seconds, when automix names songs;
  // otherwise the deck that shows the next track (deckUpNext, by what `onAir` knew before this
  // poll), which must stand 60 seconds; otherwise nothing comes next, for 10 seconds. A sandbox
  // snapshot changes nothing.
  void Step(const DeckSnapshot& snapshot, const OnAir& onAir, text::Time steady);

  // The due list, once: absent when nothing is due, present and empty when what is due is that
  // nothing comes next.
  music::TrackList Take(text::Time steady);

 private:
  // The list as a poll worked it out (absent: nothing comes next), and how long it must stand.
  void Update(const music::TrackList& list, text::Duration wait, text::Time steady);

  music::TrackList seen_;       // the list as last worked out
  text::Time seenSince_;        // when it took its present form
  music::TrackList confirmed_;  // the list that stood long enough: absent or 1 to 5 tracks
  bool ready_ = false;          // a hand-over of confirmed_ is due
  text::Time taken_;            // when Take last handed a list over
};

}  // namespace core
