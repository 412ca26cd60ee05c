/*
 * Compares two track lists, lengths first, so that the loop never indexes an absent one.
 */
#include "core/same_list.h"

namespace core {

bool sameList(const music::TrackList& a, const music::TrackList& b) {
  const size_t n = a ? a->size() : 0;
  if (n != (b ? b->size() : 0)) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!(*a)[i].same((*b)[i])) return false;
  }
  return true;
}

}  // namespace core
