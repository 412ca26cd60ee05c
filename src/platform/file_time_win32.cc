/*
 * Converts Windows file times to Unix time.
 */
#include "platform/file_time_win32.h"

#include <cstdint>

namespace platform {

text::Time fromFileTime(FILETIME ft) {
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  constexpr int64_t kEpochDiff = 11644473600;  // seconds from 1601 to 1970
  // The remainder becomes nanoseconds: 2345678 ticks give 234567800, which fits in 32 bits.
  return text::Time::fromUnix(ticks / 10000000 - kEpochDiff,
                              static_cast<int32_t>((ticks % 10000000) * 100));
}

}  // namespace platform
