#pragma once

#include "music/track.h"

namespace network {

// One deck's reading within one poll.
struct deckState {
  int deck = 0;  // 1 to 4; 0 for a reading that failed
  bool audible = false;
  music::Track track;  // empty when no song is loaded; PlayedAt is always the zero time
};

}  // namespace network
