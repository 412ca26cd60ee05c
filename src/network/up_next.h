#pragma once

#include <vector>

#include "music/track.h"
#include "network/deck.h"
#include "platform/clock.h"
#include "text/time.h"

namespace network {

// The track that the decks show as coming next: the first silent, loaded deck holding a track
// that is neither on air (`onAir`, null for none), nor the on-air track still waiting to be
// confirmed, nor one of the tracks reported lately (such as the one that just ended). Absent
// when no deck shows one.
music::TrackList deckUpNext(const std::vector<deckState>& decks, const deckState* onAir,
                            const music::Track& unconfirmed,
                            const std::vector<music::Track>& recent);

// Steadies the list of tracks coming up next: a list is due once it has stood unchanged for the
// wait given with it; an unchanged non-empty list is due again 300 seconds after the last
// hand-over. Reads the steady time through the clock given at creation, which must outlive it.
class UpNext {
 public:
  explicit UpNext(platform::Clock& clock) : clock_(clock) {}
  UpNext(const UpNext&) = delete;
  UpNext& operator=(const UpNext&) = delete;

  // The list as a poll worked it out (absent: nothing comes next), and how long it must stand.
  void Update(const music::TrackList& list, text::Duration wait);

  // The due list, once: absent when nothing is due, present and empty when what is due is that
  // nothing comes next.
  music::TrackList Take();

  // When Take last handed a list over (steady reading); the zero time before.
  text::Time lastTaken() const { return taken_; }

 private:
  platform::Clock& clock_;
  music::TrackList seen_;       // the list as last worked out
  text::Time seenSince_;        // when it took its present form (steady reading)
  music::TrackList confirmed_;  // the list that stood long enough: absent or 1 to 5 tracks
  bool ready_ = false;          // a hand-over of confirmed_ is due
  text::Time taken_;            // when Take last handed a list over (steady reading)
};

}  // namespace network
