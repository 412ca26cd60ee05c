#include "history/rereading.h"

#include <algorithm>
#include <utility>

#include "history/play_keys.h"

namespace history {

Rereading::Place Rereading::Take(const Entry& e) {
  const size_t index = e.index;
  if (index == 0) {
    // Of two readings cut short, the one that read further.
    if (songs_.size() >= before_.size()) before_ = std::move(songs_);
    songs_.clear();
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
  Place place{index < before_.size(), false, placeKey(anchorBefore_, anchor_, atAnchor_)};
  const size_t end = std::min(before_.size(), found_ + kLookAhead);
  for (size_t i = found_; i < end; ++i) {
    if (before_[i] == song) {
      place.songThere = true;
      found_ = i + 1;
      break;
    }
  }
  songs_.push_back(song);
  if (!before_.empty() && index + 1 >= before_.size()) {
    std::deque<uint32_t>().swap(before_);  // read again as far as it went
    found_ = 0;
  }
  return place;
}

}  // namespace history
