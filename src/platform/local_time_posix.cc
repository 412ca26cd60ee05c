#include <cerrno>
#include <ctime>
#include <limits>

#include "platform/local_time.h"

namespace platform {
namespace {

// The instants that struct tm can always express (years 1 to 9999); beyond them the offset at
// the nearest end stands in.
constexpr int64_t kFirstSecond = text::Time::kZeroSeconds;
constexpr int64_t kLastSecond = 253402300799;  // 9999-12-31T23:59:59Z

int offsetAt(int64_t seconds) {
  if (seconds < kFirstSecond) seconds = kFirstSecond;
  if (seconds > kLastSecond) seconds = kLastSecond;
  const time_t t = static_cast<time_t>(seconds);
  struct tm local;
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<int>(local.tm_gmtoff);
}

class SystemTimeZone final : public TimeZone {
 public:
  int LocalOffset(text::Time t) const override;
  text::Time FromLocal(const text::Civil& local) const override;
};

}  // namespace

int SystemTimeZone::LocalOffset(text::Time t) const { return offsetAt(t.sec); }

text::Time SystemTimeZone::FromLocal(const text::Civil& local) const {
  const int64_t wall = text::secondsFromCivil(local);
  if (local.year >= 1 && local.year <= 9999) {
    struct tm tm = {};
    tm.tm_year = static_cast<int>(local.year - 1900);
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;
    errno = 0;
    const time_t t = mktime(&tm);
    if (t != static_cast<time_t>(-1) || errno == 0)
      return text::Time{static_cast<int64_t>(t), local.nsec};
  }
  // Outside what the C library handles: the offset in force at the nearest expressible instant.
  int64_t sec;
  if (__builtin_sub_overflow(wall, int64_t{offsetAt(wall)}, &sec)) sec = wall;
  return text::Time{sec, local.nsec};
}

const TimeZone& systemTimeZone() {
  static const SystemTimeZone zone;
  return zone;
}

}  // namespace platform
