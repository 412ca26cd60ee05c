#include "history/rereading.h"

#include <algorithm>
#include <utility>

#include "history/play_keys.h"

namespace history {

Rereading::Place Rereading::Note(const Entry& e) {
  const size_t index = e.index;
  if (index == 0) {
    // Of two readings cut short, the one that read further.
    if (count_ >= beforeCount_) {
      before_ = std::move(songs_);
      beforeCount_ = count_;
    }
    songs_.clear();
    count_ = 0;
    found_ = 0;
    anchorBefore_ = text::Time{};
    anchor_ = e.anchor;
    atAnchor_ = 0;
  } else if (e.anchor != anchor_) {
    anchorBefore_ = anchor_;
    anchor_ = e.anchor;
    atAnchor_ = 0;
  } else {
    ++atAnchor_;
  }
  const uint32_t song = songKey(e.track);
  Place place{index < beforeCount_, false, placeKey(anchorBefore_, anchor_, atAnchor_)};
  const size_t end = std::min(before_.size(), found_ + kLookAhead);
  for (size_t i = found_; i < end; ++i) {
    if (before_[i] == song) {
      place.songThere = true;
      found_ = i + 1;
      break;
    }
  }
  // Past the songs kept of a long reading: nothing tells, and it was read before.
  if (place.again && index >= before_.size()) place.songThere = true;
  if (songs_.size() < mostSongs_) songs_.push_back(song);
  ++count_;
  if (beforeCount_ > 0 && index + 1 >= beforeCount_) {
    std::deque<uint32_t>().swap(before_);  // read again as far as it went
    beforeCount_ = 0;
    found_ = 0;
  }
  return place;
}

}  // namespace history
