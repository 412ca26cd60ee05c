/*
 * Checks the computer's clock against wide real-time bounds, since the exact readings can't be
 * known.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SystemClockTest, NowIsTodayToTheNanosecond) {
  Clock& clock = systemClock();
  const text::Time first = clock.Now();
  // 2024-01-01 to 2100-01-01: catches a wrong epoch or tick unit.
  EXPECT_GT(first, text::Time::fromUnix(1704067200));
  EXPECT_LT(first, text::Time::fromUnix(4102444800));
  EXPECT_GE(first.nsec, 0);
  EXPECT_LT(first.nsec, 1000000000);

  const text::Time firstSteady = clock.Steady();
  EXPECT_FALSE(firstSteady.isZero());
  // A stamp that was never set must look older than any wait, so a steady reading has to lie far
  // from the zero time.
  EXPECT_GT(firstSteady - text::Time{}, std::chrono::hours(24 * 365 * 100));

  clock.Sleep(std::chrono::milliseconds(20));
  clock.Sleep(std::chrono::seconds(-5));  // nothing to wait for
  const text::Duration slept = clock.Now() - first;
  // One millisecond under the 20 asked for, to allow for the clock's own steps.
  EXPECT_GE(slept, std::chrono::milliseconds(19));
  EXPECT_LT(slept, std::chrono::seconds(4));
  const text::Duration steadySlept = clock.Steady() - firstSteady;
  EXPECT_GE(steadySlept, std::chrono::milliseconds(19));
  EXPECT_LT(steadySlept, std::chrono::seconds(4));
}

}  // namespace
}  // namespace platform
