/*
 * Checks the play time in a track's JSON against the C library's own zone rules, by switching the
 * TZ variable of the whole process. A test calls useZone before it writes a track, and the fixture
 * restores the former setting afterwards, so the tests don't affect each other.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "music/track.h"

namespace music {
namespace {

using text::Time;

constexpr int64_t kMarch1 = 1740859445;  // 2025-03-01T20:04:05Z
constexpr int64_t kJuly1 = 1751371445;   // 2025-07-01T12:04:05Z

// Moves the process into a time zone for one test; the C library reads TZ again on tzset.
class TrackZoneTest : public testing::Test {
 protected:
  void SetUp() override {
    // Copied, because a later setenv may invalidate the pointer from getenv. An unset TZ leaves
    // saved_ without a value, which differs from a TZ set to an empty string.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void useZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(TrackZoneTest, PlayedAtInTheLocalZone) {
  // The zero time is expected as the same text ending in Z in Berlin and in New York: no offset is
  // applied to it.
  struct {
    const char* tz;
    Time t;
    const char* want;
  } cases[] = {
      {"Europe/Berlin", Time::fromUnix(kMarch1, 123456700), "2025-03-01T21:04:05.1234567+01:00"},
      {"Europe/Berlin", Time::fromUnix(kMarch1), "2025-03-01T21:04:05+01:00"},
      {"Europe/Berlin", Time::fromUnix(kJuly1), "2025-07-01T14:04:05+02:00"},
      {"America/New_York", Time::fromUnix(kMarch1, 500000000), "2025-03-01T15:04:05.5-05:00"},
      {"UTC", Time::fromUnix(kMarch1), "2025-03-01T20:04:05Z"},
      {"Europe/London", Time::fromUnix(kMarch1, 120000000), "2025-03-01T20:04:05.12Z"},
      {"Europe/Berlin", Time{}, "0001-01-01T00:00:00Z"},
      {"America/New_York", Time{}, "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.want);
    useZone(c.tz);
    std::string out;
    ASSERT_TRUE(appendTrackJson(out, Track{"A", "", c.t}));
    EXPECT_EQ(out, std::string(R"({"title":"A","playedAt":")") + c.want + "\"}");
  }
}

TEST_F(TrackZoneTest, YearPushedPastDecemberByTheOffsetFails) {
  useZone("Europe/Berlin");
  std::string out;
  // One hour on from the last second of 9999 is 10000-01-01T00:59:59, a year of five digits. New
  // York's offset goes the other way, to 18:59:59 on the same day.
  EXPECT_FALSE(
      appendTrackJson(out, Track{"A", "", Time::fromUnix(253402300799)}));  // 9999-12-31T23:59:59Z
  useZone("America/New_York");
  out.clear();
  EXPECT_TRUE(appendTrackJson(out, Track{"A", "", Time::fromUnix(253402300799)}));
  EXPECT_EQ(out, R"({"title":"A","playedAt":"9999-12-31T18:59:59-05:00"})");
}

}  // namespace
}  // namespace music
