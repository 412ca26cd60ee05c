#pragma once

#include "music/track.h"

namespace core {

// The same tracks in the same order, each pair by Track::same. An absent list and an empty one
// are the same list.
bool sameList(const music::TrackList& a, const music::TrackList& b);

}  // namespace core
