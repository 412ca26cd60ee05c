#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_set>

#include "history/playlist_cursor.h"
#include "music/track.h"
#include "text/time.h"

namespace history {

// What tells a play of the History apart, as hashes: a remembered play costs a few bytes. That
// a play never handed out shares the 64-bit key of one of a few thousand remembered ones has a
// chance of about one in 10^15.

// The play of an entry: its title and artist, its anchor and its repeat count (see Entry).
uint64_t playKey(const Entry& e);

// The song of a track, its title and artist with the letters A to Z in lower case; 32 bits, for a
// playlist's songs in order (see Rereading), among which a few dozen are compared at a time.
uint32_t songKey(const music::Track& t);

// The place of an entry among its neighbours: its anchor, the anchor of the entries before
// those that share it (the zero time for none), and how many entries before it share its anchor.
uint64_t placeKey(text::Time anchorBefore, text::Time anchor, uint32_t atAnchor);

// The newest `most` keys added, the oldest forgotten first.
class KeyMemory {
 public:
  explicit KeyMemory(size_t most) : most_(most) {}

  // Remembers the key; false when it was remembered already.
  bool Add(uint64_t key);

 private:
  size_t most_;
  std::unordered_set<uint64_t> keys_;
  std::deque<uint64_t> order_;  // the same, the oldest first
};

}  // namespace history
