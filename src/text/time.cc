/*
 * Converts between seconds since the epoch and calendar fields, does arithmetic on times, and
 * writes them as text. Calendar work goes through a day count: daysFromCivil and civilFromDays are
 * inverses, and the functions on seconds add the clock time. Arithmetic that leaves the 64-bit
 * range ends at its limits, while timeText returns nothing when it cannot write a time.
 */
#include "text/time.h"

#include <cstdio>
#include <limits>

namespace text {
namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;
constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The ends at which adding a duration stops. The fraction counts forward even before the epoch, so
// the earliest time has fraction 0.
constexpr Time kFirst{kMin, 0};
constexpr Time kLast{kMax, 999'999'999};

// Division in C++ rounds toward zero; this takes off one when a remainder is left and the signs
// differ, so -1 / 86400 gives -1, not 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
// The year must lie within about +-1e12 so that nothing overflows.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before.
  y -= m <= 2;
  // Rounds down for negative years too: y = -1 gives era -1 and yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;                                    // [0, 399]
  // Days since March 1. March 1 itself gives 0; February 29 has month index 11 and gives 1685 / 5
  // + 28 = 365.
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // [0, 146096]
  // 146097 is the number of days in 400 years, 719468 that from 0000-03-01 to 1970-01-01.
  return era * 146097 + doe - 719468;
}

// The inverse (civil_from_days).
void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;                                       // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  const int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11]
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Undoes the March-based year for January and February.
  y = yoe + era * 400 + (m <= 2);
}

}  // namespace

Time operator+(Time t, Duration d) {
  const int64_t ns = d.count();
  int64_t sec = ns / kNanosPerSecond;
  int64_t nsec = t.nsec + ns % kNanosPerSecond;  // in (-1e9, 2e9)
  // One carry is enough, given the range above: 0.9 s minus 0.95 s leaves -50,000,000, which
  // becomes 950,000,000 with one second less.
  if (nsec < 0) {
    nsec += kNanosPerSecond;
    --sec;
  } else if (nsec >= kNanosPerSecond) {
    nsec -= kNanosPerSecond;
    ++sec;
  }
  int64_t total;
  // A sum can overflow only in the direction of sec, so its sign picks the end.
  if (__builtin_add_overflow(t.sec, sec, &total)) return sec < 0 ? kFirst : kLast;
  return Time{total, static_cast<int32_t>(nsec)};
}

Duration operator-(Time a, Time b) {
  const Duration lo = Duration::min(), hi = Duration::max();
  int64_t sec;
  if (__builtin_sub_overflow(a.sec, b.sec, &sec)) return a.sec < b.sec ? lo : hi;
  int64_t ns;
  // Nanoseconds in 64 bits span only about 292 years, so seconds that subtract without trouble can
  // still overflow here.
  if (__builtin_mul_overflow(sec, kNanosPerSecond, &ns)) return sec < 0 ? lo : hi;
  int64_t total;
  if (__builtin_add_overflow(ns, static_cast<int64_t>(a.nsec) - b.nsec, &total)) {
    return ns < 0 ? lo : hi;
  }
  return Duration(total);
}

Civil civilFromSeconds(int64_t seconds, int32_t nsec) {
  // Rounding down keeps the clock time positive before the epoch: -1 becomes day -1 and 86399
  // seconds, 23:59:59 on 1969-12-31.
  const int64_t days = floorDiv(seconds, kSecondsPerDay);
  int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) rest += kSecondsPerDay;  // [0, 86399]
  Civil c;
  civilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  c.nsec = nsec;
  return c;
}

int64_t secondsFromCivil(const Civil& c) {
  // Beyond this year no instant fits in 64 bits of seconds anyway: saturate.
  constexpr int64_t kYearLimit = 300'000'000'000;
  // Returning here also keeps the year within the bounds daysFromCivil needs.
  if (c.year > kYearLimit) return kMax;
  if (c.year < -kYearLimit) return kMin;
  const int64_t days = daysFromCivil(c.year, c.month, c.day);
  const int64_t clock = int64_t{c.hour} * 3600 + int64_t{c.minute} * 60 + c.second;
  int64_t daySeconds, total;
  if (__builtin_mul_overflow(days, kSecondsPerDay, &daySeconds)) return days < 0 ? kMin : kMax;
  if (__builtin_add_overflow(daySeconds, clock, &total)) return clock < 0 ? kMin : kMax;
  return total;
}

bool validDate(int64_t year, int month, int day) {
  // Must come first, as month is an index into the table below.
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kDays[month - 1] + (month == 2 && leap);
}

std::optional<std::string> timeText(Time t, int offsetSeconds) {
  // Written without the offset; a zone behind UTC would otherwise move it into year 0.
  if (t.isZero()) return std::string("0001-01-01T00:00:00Z");
  int64_t local;
  if (__builtin_add_overflow(t.sec, int64_t{offsetSeconds}, &local)) return std::nullopt;
  const Civil c = civilFromSeconds(local, t.nsec);
  // Tests the year after the offset is applied, as that is the one written; it also keeps %04d to
  // four digits.
  if (c.year < 0 || c.year > 9999) return std::nullopt;

  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(c.year),
                        c.month, c.day, c.hour, c.minute, c.second);
  std::string out(buf, static_cast<size_t>(n));
  if (t.nsec != 0) {
    // Always ten characters, the point and nine digits: 120000000 gives .120000000, trimmed to
    // .12. The trimming stops before the point because some digit is not zero.
    std::snprintf(buf, sizeof buf, ".%09d", static_cast<int>(t.nsec));
    std::string_view fraction(buf, 10);
    while (fraction.back() == '0') fraction.remove_suffix(1);
    // Copied now because fraction views buf, which the offset may overwrite.
    out += fraction;
  }
  if (offsetSeconds == 0) {
    out += 'Z';
  } else {
    // An offset with seconds (old local mean times) is written to the whole minute, as RFC 3339
    // has no field for them.
    const int64_t minutes = (offsetSeconds < 0 ? -int64_t{offsetSeconds} : offsetSeconds) / 60;
    // The sign is written apart from the size, so -34200 seconds, 570 minutes, comes out as
    // -09:30.
    n = std::snprintf(buf, sizeof buf, "%c%02d:%02d", offsetSeconds < 0 ? '-' : '+',
                      static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace text
