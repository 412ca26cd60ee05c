/*
 * Checks the text form of times, the conversion between seconds and calendar fields, date
 * validation, and time arithmetic. The tables lean on the edges: the zero time, the epoch, leap
 * days, years 0 and 9999, and the limits of 64 bits. Expected values are fixed numbers and no
 * clock or local zone is read, so the results do not depend on the machine's settings.
 */
#include "text/time.h"

#include <gtest/gtest.h>

#include <limits>

namespace text {
namespace {

using std::chrono::hours;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// The clock part is 72245 seconds into the day: 20 hours, 4 minutes and 5 seconds.
constexpr int64_t kMarch1 = 1740859445;  // 2025-03-01T20:04:05Z

TEST(TimeTest, TimeText) {
  struct {
    const char* name;
    Time t;
    // Seconds east of UTC, so zones behind it are negative.
    int offset;
    // Empty where the year, with the offset applied, falls outside 0 to 9999. The same instant can
    // therefore have a text in one zone and none in another, as the rows around year 10000 show.
    std::optional<std::string> want;
  } cases[] = {
      {"clock reading, one hour ahead", Time::fromUnix(kMarch1, 123456700), 3600,
       "2025-03-01T21:04:05.1234567+01:00"},
      {"whole seconds", Time::fromUnix(kMarch1), 3600, "2025-03-01T21:04:05+01:00"},
      {"half a second, five hours behind", Time::fromUnix(kMarch1, 500000000), -5 * 3600,
       "2025-03-01T15:04:05.5-05:00"},
      {"local zone at offset zero", Time::fromUnix(kMarch1), 0, "2025-03-01T20:04:05Z"},
      {"zero time", Time{}, 0, "0001-01-01T00:00:00Z"},
      {"zero time in a zone ahead", Time{}, 3600, "0001-01-01T00:00:00Z"},
      {"zero time in a zone behind", Time{}, -5 * 3600, "0001-01-01T00:00:00Z"},
      {"0.120 seconds", Time::fromUnix(kMarch1, 120000000), 0, "2025-03-01T20:04:05.12Z"},
      {"one nanosecond", Time::fromUnix(kMarch1, 1), 0, "2025-03-01T20:04:05.000000001Z"},
      {"all nine digits", Time::fromUnix(kMarch1, 999999999), 0, "2025-03-01T20:04:05.999999999Z"},
      {"half-hour zone", Time::fromUnix(kMarch1), 5 * 3600 + 1800, "2025-03-02T01:34:05+05:30"},
      {"zone behind by minutes", Time::fromUnix(kMarch1), -(9 * 3600 + 30 * 60),
       "2025-03-01T10:34:05-09:30"},
      {"epoch", Time::fromUnix(0), 0, "1970-01-01T00:00:00Z"},
      {"before the epoch", Time::fromUnix(-1, 500000000), 0, "1969-12-31T23:59:59.5Z"},
      {"leap day", Time::fromUnix(951782400), 0, "2000-02-29T00:00:00Z"},
      {"just after the zero time", Time{Time::kZeroSeconds, 1}, 0,
       "0001-01-01T00:00:00.000000001Z"},
      {"year 0 after the offset", Time{Time::kZeroSeconds + 1, 0}, -3600,
       "0000-12-31T23:00:01-01:00"},
      {"year -1", Time{Time::kZeroSeconds - 367 * 86400LL, 0}, 0, std::nullopt},
      {"last second of 9999", Time::fromUnix(253402300799), 0, "9999-12-31T23:59:59Z"},
      {"year 10000", Time::fromUnix(253402300800), 0, std::nullopt},
      {"year 10000 only after the offset", Time::fromUnix(253402300799), 3600, std::nullopt},
      {"year 9999 only after the offset", Time::fromUnix(253402300800), -3600,
       "9999-12-31T23:00:00-01:00"},
      {"far future", Time::fromUnix(std::numeric_limits<int64_t>::max()), 0, std::nullopt},
      {"far past", Time::fromUnix(std::numeric_limits<int64_t>::min()), 0, std::nullopt},
      {"far future with offset", Time::fromUnix(std::numeric_limits<int64_t>::max()), 3600,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(timeText(c.t, c.offset), c.want);
  }
}

TEST(TimeTest, CivilRoundTrips) {
  // Each pair is checked in both directions. Year 0 is a leap year, so its first day lies 366 days
  // before the zero time; 2100 is not, so its March 1 follows February 28.
  struct {
    int64_t seconds;
    Civil civil;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 0}},          {kMarch1, {2025, 3, 1, 20, 4, 5, 0}},
      {951782400, {2000, 2, 29, 0, 0, 0, 0}}, {Time::kZeroSeconds, {1, 1, 1, 0, 0, 0, 0}},
      {-1, {1969, 12, 31, 23, 59, 59, 0}},    {253402300799, {9999, 12, 31, 23, 59, 59, 0}},
      {-62167219200, {0, 1, 1, 0, 0, 0, 0}},  {4107542400, {2100, 3, 1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    Civil got = civilFromSeconds(c.seconds);
    // Fields are compared one by one, as Civil defines no equality; a failure then also names the
    // field.
    EXPECT_EQ(got.year, c.civil.year);
    EXPECT_EQ(got.month, c.civil.month);
    EXPECT_EQ(got.day, c.civil.day);
    EXPECT_EQ(got.hour, c.civil.hour);
    EXPECT_EQ(got.minute, c.civil.minute);
    EXPECT_EQ(got.second, c.civil.second);
    EXPECT_EQ(secondsFromCivil(c.civil), c.seconds);
  }
  // The largest value is computed exactly. The start of the day holding the smallest lies below
  // the range, so that one comes back through saturation, which yields the same number.
  for (int64_t s : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
    EXPECT_EQ(secondsFromCivil(civilFromSeconds(s)), s);
  }
}

TEST(TimeTest, SecondsFromCivilSaturates) {
  // The other fields keep their valid defaults, so the year alone causes the saturation.
  Civil huge;
  huge.year = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(secondsFromCivil(huge), std::numeric_limits<int64_t>::max());
  huge.year = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(secondsFromCivil(huge), std::numeric_limits<int64_t>::min());
}

TEST(TimeTest, ValidDate) {
  EXPECT_TRUE(validDate(2024, 2, 29));
  EXPECT_FALSE(validDate(2025, 2, 29));
  // Divisible by 100 but not by 400, so no leap year, unlike 2000 below.
  EXPECT_FALSE(validDate(1900, 2, 29));
  EXPECT_TRUE(validDate(2000, 2, 29));
  EXPECT_TRUE(validDate(2025, 12, 31));
  EXPECT_FALSE(validDate(2025, 4, 31));
  EXPECT_FALSE(validDate(2025, 0, 1));
  EXPECT_FALSE(validDate(2025, 13, 1));
  EXPECT_FALSE(validDate(2025, 1, 0));
}

TEST(TimeTest, Arithmetic) {
  // The fraction of 0.9 s makes small steps cross a second in both directions.
  const Time t = Time::fromUnix(kMarch1, 900000000);
  // 0.9 s + 0.2 s carries into the next second and leaves 0.1 s.
  EXPECT_EQ(t + nanoseconds(200000000), Time::fromUnix(kMarch1 + 1, 100000000));
  // 0.9 s - 0.95 s borrows a second and leaves 0.95 s.
  EXPECT_EQ(t + nanoseconds(-950000000), Time::fromUnix(kMarch1 - 1, 950000000));
  EXPECT_EQ(t + seconds(20), Time::fromUnix(kMarch1 + 20, 900000000));
  EXPECT_EQ((t + hours(6)) - t, hours(6));
  EXPECT_EQ(t - (t + seconds(-3)), seconds(3));
  // One second apart by sec, but the fractions take back 999,999,999 ns of it.
  EXPECT_EQ(Time::fromUnix(5, 0) - Time::fromUnix(4, 999999999), nanoseconds(1));
}

TEST(TimeTest, ArithmeticSaturates) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // The zero time is further back than any waiting time.
  const Time now = Time::fromUnix(kMarch1);
  // About 2024 years: the seconds fit, but not their number of nanoseconds.
  EXPECT_EQ(now - Time{}, Duration::max());
  EXPECT_EQ(Time{} - now, Duration::min());
  // A time that was never set thus counts as longer ago than an interval of hours.
  EXPECT_GT(now - Time{}, hours(6));
  // Here the difference in seconds already overflows, the earlier of the two checks in the
  // subtraction.
  EXPECT_EQ(Time::fromUnix(kMax) - Time::fromUnix(kMin), Duration::max());
  EXPECT_EQ(Time::fromUnix(kMin) - Time::fromUnix(kMax), Duration::min());

  // The fraction carries into a second that no longer fits, so the time stays at the last instant.
  EXPECT_EQ(Time::fromUnix(kMax, 999999999) + nanoseconds(1), (Time{kMax, 999999999}));
  // The result has the full fraction although the start had none: saturation gives the last
  // instant, not just the last second.
  EXPECT_EQ(Time::fromUnix(kMax) + Duration::max(), (Time{kMax, 999999999}));
  EXPECT_EQ(Time::fromUnix(kMin) + Duration::min(), (Time{kMin, 0}));
  // The borrow would need a second before the first, so the time stays where it is.
  EXPECT_EQ(Time::fromUnix(kMin, 0) + nanoseconds(-1), (Time{kMin, 0}));
}

}  // namespace
}  // namespace text
