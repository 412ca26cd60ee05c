#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace text {

using Duration = std::chrono::nanoseconds;

// A point in time to the nanosecond: seconds since 1970-01-01T00:00:00Z and a fraction.
// It holds the zero time (the first instant of year 1, meaning "not set") and any instant that
// a file may name, far future included. The local offset is looked up only when it is written.
struct Time {
  static constexpr int64_t kZeroSeconds = -62135596800;  // 0001-01-01T00:00:00Z

  int64_t sec = kZeroSeconds;
  int32_t nsec = 0;  // 0 to 999,999,999

  static Time fromUnix(int64_t seconds, int32_t nanos = 0) { return Time{seconds, nanos}; }
  bool isZero() const { return sec == kZeroSeconds && nsec == 0; }

  auto operator<=>(const Time&) const = default;
};

// Moves a time by a duration (saturating at the ends of the range).
Time operator+(Time t, Duration d);
// The time from b to a, saturated to the range of Duration: the zero time lies further back
// than any waiting time.
Duration operator-(Time a, Time b);

// A calendar date and clock time, in whatever zone the caller means.
struct Civil {
  int64_t year = 1;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;   // 0 to 23
  int minute = 0;
  int second = 0;
  int32_t nsec = 0;
};

// Seconds since the epoch <-> calendar fields, proleptic Gregorian, no zone.
Civil civilFromSeconds(int64_t seconds, int32_t nsec = 0);
int64_t secondsFromCivil(const Civil& c);
bool validDate(int64_t year, int month, int day);

// RFC 3339 with a fraction of variable length, at the given offset from UTC in seconds: "Z" at
// offset zero. The zero time is always "0001-01-01T00:00:00Z". Empty for a year outside 0 to 9999.
std::optional<std::string> timeText(Time t, int offsetSeconds);

}  // namespace text
