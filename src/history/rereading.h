#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "history/playlist_cursor.h"
#include "text/time.h"

namespace history {

// What the reading of one playlist knows of the entries it read before, so that a playlist read
// again from its start (rewritten, truncated and written again, re-saved by an editor) tells its
// plays by more than their keys, which an edit changes: an entry's song among the songs of the
// reading before, in order, and its place among its neighbours (placeKey). One per playlist,
// fed every entry the playlist's cursor hands out, in order. Keeps 4 bytes per entry, for the
// first `mostSongs` entries; an entry past those that is read again counts as its song there.
class Rereading {
 public:
  // How far ahead of the last song found the reading before is searched for the next one: a
  // few entries removed or moved by an edit are passed over.
  static constexpr size_t kLookAhead = 32;
  // The most songs kept of a reading: 256 KiB, the entries of a playlist of about 12 MB.
  static constexpr size_t kMostSongs = size_t{1} << 16;

  explicit Rereading(size_t mostSongs = kMostSongs) : mostSongs_(mostSongs) {}

  struct Place {
    // The entry stands where the reading before had entries: it is read again.
    bool again = false;
    // Its song stands in the reading before, after the songs found for the entries before it
    // (at most kLookAhead entries on).
    bool songThere = false;
    uint64_t place = 0;  // placeKey
  };

  // Notes the next entry handed out; entry number 0 begins a new reading, the one before it
  // kept as long as the new one has not read as far.
  Place Note(const Entry& e);

 private:
  size_t mostSongs_;
  std::deque<uint32_t> songs_;   // songKey of each entry of this reading, up to mostSongs_
  size_t count_ = 0;             // the entries of this reading
  std::deque<uint32_t> before_;  // the same of the reading before, while this one reads it again
  size_t beforeCount_ = 0;
  size_t found_ = 0;         // in before_: after the last song found
  text::Time anchorBefore_;  // see placeKey
  text::Time anchor_;
  uint32_t atAnchor_ = 0;
};

}  // namespace history
