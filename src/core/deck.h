#pragma once

#include <vector>

#include "music/track.h"

namespace core {

// One deck's reading within one poll.
struct deckState {
  int deck = 0;  // 1 to 4; 0 for a reading that failed
  bool audible = false;
  music::Track track;  // empty when no song is loaded; PlayedAt is always the zero time
};

// What one poll read of VirtualDJ.
struct DeckSnapshot {
  // The DJ rehearses in sandbox mode, heard in the headphones alone: the decks and automix were
  // not read, and the poll counts for nothing.
  bool sandbox = false;
  // Decks 1 and 2, then 3 and 4 as far as they were read, in their order.
  std::vector<deckState> decks;
  // Automix's songs to come, 1 to 5; absent when automix is off or names no song.
  music::TrackList automix;
};

}  // namespace core
