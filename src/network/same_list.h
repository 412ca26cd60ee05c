#pragma once

#include "history/track.h"

namespace network {

// The same tracks in the same order, each pair by Track::same. An absent list and an empty one
// are the same list.
bool sameList(const history::TrackList& a, const history::TrackList& b);

}  // namespace network
