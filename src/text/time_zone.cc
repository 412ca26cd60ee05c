/*
 * Shifts an instant by its zone's offset, then splits the sum into calendar fields.
 */
#include "text/time_zone.h"

#include <cstdint>

namespace text {

Civil TimeZone::ToLocal(Time t) const {
  int64_t wall;
  if (__builtin_add_overflow(t.sec, int64_t{LocalOffset(t)}, &wall)) wall = t.sec;
  return civilFromSeconds(wall, t.nsec);
}

}  // namespace text
