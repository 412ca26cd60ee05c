#include "text/time_zone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace text {
namespace {

// A zone with one offset all year.
class FixedZone : public TimeZone {
 public:
  explicit FixedZone(int offset) : offset_(offset) {}
  int LocalOffset(Time) const override { return offset_; }
  Time FromLocal(const Civil& local) const override {
    return {secondsFromCivil(local) - offset_, local.nsec};
  }

 private:
  int offset_;
};

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(TimeZoneTest, ToLocal) {
  struct {
    const char* name;
    int offset;
    Time t;
    int64_t wall;  // the local clock's reading, in seconds as if it were UTC
  } cases[] = {
      {"UTC", 0, Time::fromUnix(1740859445, 5), 1740859445},
      {"ahead, into the next day", 3600, Time::fromUnix(1740870000, 5), 1740873600},
      {"behind, into the year before", -5 * 3600, Time::fromUnix(1735693200, 5), 1735675200},
      // At the ends of the range the offset would overflow: the reading is taken as UTC.
      {"ahead at the last second", 3600, Time::fromUnix(kMax, 5), kMax},
      {"behind at the first second", -3600, Time::fromUnix(kMin, 5), kMin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Civil got = FixedZone(c.offset).ToLocal(c.t);
    EXPECT_EQ(secondsFromCivil(got), c.wall);
    EXPECT_EQ(got.nsec, 5);
  }
}

}  // namespace
}  // namespace text
