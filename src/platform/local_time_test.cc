/*
 * Checks the system time zone in both directions, from instant to local time and back. Known zones
 * are tested by moving the whole process into each with enterZoneForTest, comparing against a
 * table of fixed offsets and texts, then restoring it with leaveZoneForTest. The other two tests
 * stay in whatever zone the computer has, so they assert relations and bounds instead: offset,
 * ToLocal and FromLocal must agree, and extreme instants and years must still give bounded offsets
 * and intact nanoseconds.
 */
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace platform {

// Puts the process into the named IANA zone for a test and back; false when this platform
// cannot switch to it (see the platform's local_time_*_test.cc).
bool enterZoneForTest(const char* tz);
// Call it after each successful enter and before the next one: the POSIX version remembers a
// single earlier TZ, which a nested enter would overwrite.
void leaveZoneForTest();

namespace {

using text::Civil;
using text::Time;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

Time utc(int64_t y, int mo, int d, int h, int mi, int s, int32_t ns = 0) {
  return Time{text::secondsFromCivil(Civil{y, mo, d, h, mi, s, 0}), ns};
}

struct InstantCase {
  const char* name;
  Time t;
  int offset;
  const char* text;        // timeText at the local offset
  bool ambiguous = false;  // the wall clock shows this time twice (autumn change)
};

struct ZoneCase {
  const char* tz;
  std::vector<InstantCase> instants;
};

// Neighbouring rows straddle a change by one second: in Berlin 00:59:59Z on 30 March 2025 shows
// 01:59:59 at 3600, and 01:00:00Z shows 03:00:00 at 7200.
const ZoneCase kZones[] = {
    {"Europe/Berlin",
     {
         {"winter", utc(2025, 1, 15, 12, 0, 0), 3600, "2025-01-15T13:00:00+01:00"},
         {"summer", utc(2025, 7, 1, 12, 0, 0, 500000000), 7200, "2025-07-01T14:00:00.5+02:00"},
         {"before spring change", utc(2025, 3, 30, 0, 59, 59), 3600, "2025-03-30T01:59:59+01:00"},
         {"at spring change", utc(2025, 3, 30, 1, 0, 0), 7200, "2025-03-30T03:00:00+02:00"},
         {"before autumn change", utc(2025, 10, 26, 0, 59, 59), 7200, "2025-10-26T02:59:59+02:00",
          true},
         {"at autumn change", utc(2025, 10, 26, 1, 0, 0), 3600, "2025-10-26T02:00:00+01:00", true},
         {"after the repeated hour", utc(2025, 10, 26, 2, 0, 0), 3600, "2025-10-26T03:00:00+01:00"},
         {"future summer", utc(2031, 8, 1, 12, 0, 0), 7200, "2031-08-01T14:00:00+02:00"},
     }},
    {"America/New_York",
     {
         {"winter", utc(2025, 1, 15, 12, 0, 0), -18000, "2025-01-15T07:00:00-05:00"},
         {"summer", utc(2025, 7, 1, 12, 0, 0, 120000000), -14400, "2025-07-01T08:00:00.12-04:00"},
         {"before spring change", utc(2025, 3, 9, 6, 59, 59), -18000, "2025-03-09T01:59:59-05:00"},
         {"at spring change", utc(2025, 3, 9, 7, 0, 0), -14400, "2025-03-09T03:00:00-04:00"},
         {"new year in utc, still the old year here", utc(2026, 1, 1, 3, 0, 0), -18000,
          "2025-12-31T22:00:00-05:00"},
     }},
    {"UTC",
     {
         {"winter", utc(2025, 1, 15, 12, 0, 0), 0, "2025-01-15T12:00:00Z"},
         {"summer", utc(2025, 7, 1, 12, 0, 0), 0, "2025-07-01T12:00:00Z"},
     }},
};

// The local wall clock of a case, read back from its expected text.
Civil wallOf(const InstantCase& c) {
  // Shifts the instant by the expected offset and splits it as if it were UTC: 12:00Z with 3600
  // gives 13:00.
  Time wall = c.t + std::chrono::seconds(c.offset);
  return text::civilFromSeconds(wall.sec, wall.nsec);
}

TEST(LocalTimeTest, KnownZones) {
  int tested = 0;
  for (const auto& zone : kZones) {
    if (!enterZoneForTest(zone.tz)) continue;
    ++tested;
    SCOPED_TRACE(zone.tz);
    for (const auto& c : zone.instants) {
      SCOPED_TRACE(c.name);
      // These are EXPECTs because a failing ASSERT would return at once and leave the process in
      // the test zone.
      EXPECT_EQ(systemTimeZone().LocalOffset(c.t), c.offset);
      EXPECT_EQ(text::timeText(c.t, systemTimeZone().LocalOffset(c.t)), std::string(c.text));
      const Civil want = wallOf(c);
      const Civil got = systemTimeZone().ToLocal(c.t);
      EXPECT_EQ(text::secondsFromCivil(got), text::secondsFromCivil(want));
      EXPECT_EQ(got.nsec, c.t.nsec);
      // Berlin shows 02:00:00 on 26 October 2025 at both 00:00Z and 01:00Z, so the way back has no
      // single right answer.
      if (!c.ambiguous) {
        EXPECT_EQ(systemTimeZone().FromLocal(want), c.t);
      }
    }
    leaveZoneForTest();
  }
  if (tested == 0) GTEST_SKIP() << "this process cannot switch its time zone; set TZ to test one";
}

// What holds in whatever zone the computer is in.
TEST(LocalTimeTest, CurrentZoneIsConsistent) {
  for (Time t : {utc(2025, 1, 15, 12, 0, 0), utc(2025, 7, 1, 12, 0, 0, 250),
                 utc(1999, 12, 31, 23, 0, 0), utc(2100, 6, 1, 0, 0, 0)}) {
    SCOPED_TRACE(t.sec);
    const int offset = systemTimeZone().LocalOffset(t);
    EXPECT_LE(offset, 14 * 3600);
    EXPECT_GE(offset, -12 * 3600);
    const Civil wall = systemTimeZone().ToLocal(t);
    EXPECT_EQ(text::secondsFromCivil(wall), t.sec + offset);
    EXPECT_EQ(wall.nsec, t.nsec);
    EXPECT_EQ(systemTimeZone().FromLocal(wall), t);
  }
}

// Play times come from files: every instant the type holds must go through without harm.
TEST(LocalTimeTest, WholeRangeIsSafe) {
  for (Time t :
       {Time{}, Time{kMin, 0}, Time{kMax, 999999999}, utc(1600, 12, 31, 23, 59, 59),
        utc(1601, 1, 1, 0, 0, 0), utc(9999, 12, 31, 23, 59, 59), utc(30827, 12, 31, 23, 0, 0),
        utc(30828, 1, 1, 0, 0, 0), utc(-5000, 3, 1, 0, 0, 0)}) {
    SCOPED_TRACE(t.sec);
    const int offset = systemTimeZone().LocalOffset(t);
    EXPECT_LE(offset, 15 * 3600);
    EXPECT_GE(offset, -15 * 3600);
    (void)systemTimeZone().ToLocal(t);
  }
  for (int64_t year : {kMin, int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{1600}, int64_t{9999},
                       int64_t{10000}, int64_t{40000}, kMax}) {
    SCOPED_TRACE(year);
    // Noon in mid-June keeps the year the same whichever way an offset of some hours shifts it.
    Civil c{year, 6, 15, 12, 0, 0, 7};
    const Time t = systemTimeZone().FromLocal(c);
    EXPECT_EQ(t.nsec, 7);
    // At kMin and kMax the year is too large for its seconds to fit in 64 bits, so only the
    // nanoseconds are checked there.
    if (year > -100000 && year < 100000) {
      EXPECT_EQ(text::civilFromSeconds(t.sec + systemTimeZone().LocalOffset(t)).year, year);
    }
  }
}

}  // namespace
}  // namespace platform
