/*
 * Derives local civil time from the offset a TimeZone reports, falling back to UTC on overflow.
 */
#include "platform/local_time.h"

#include <cstdint>

namespace platform {

text::Civil TimeZone::ToLocal(text::Time t) const {
  int64_t wall;
  if (__builtin_add_overflow(t.sec, int64_t{LocalOffset(t)}, &wall)) wall = t.sec;
  return text::civilFromSeconds(wall, t.nsec);
}

}  // namespace platform
