#include "platform/ticker.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(TickerTest, FirstTickComesOnePeriodAfterTheStart) {
  const Ticker::TimePoint start = text::Time::fromUnix(1000);
  Ticker t(seconds(3), start);
  EXPECT_EQ(t.Remaining(start), seconds(3));
  EXPECT_EQ(t.Remaining(start + milliseconds(2999)), milliseconds(1));
  EXPECT_EQ(t.Remaining(start + seconds(3)), milliseconds(0));
}

TEST(TickerTest, RemainingRoundsUpToWholeMilliseconds) {
  const Ticker::TimePoint start = text::Time::fromUnix(1000);
  Ticker t(seconds(3), start);
  EXPECT_EQ(t.Remaining(start + std::chrono::microseconds(2999001)), milliseconds(1));
}

TEST(TickerTest, TicksStayOnTheGridWhenTakenLate) {
  const Ticker::TimePoint start = text::Time::fromUnix(1000);
  Ticker t(seconds(3), start);
  t.Advance(start + milliseconds(3400));  // taken 0.4 s late
  EXPECT_EQ(t.Remaining(start + milliseconds(3400)), milliseconds(2600));
}

TEST(TickerTest, TicksMissedWhileBusyAreDroppedNotQueued) {
  const Ticker::TimePoint start = text::Time::fromUnix(1000);
  Ticker t(seconds(3), start);
  // A tick's work ran from 3 s to 10.5 s: the ticks due at 6 s and 9 s collapse into one.
  t.Advance(start + seconds(3));
  EXPECT_EQ(t.Remaining(start + milliseconds(10500)), milliseconds(0));
  t.Advance(start + milliseconds(10500));
  EXPECT_EQ(t.Remaining(start + milliseconds(10500)), milliseconds(1500));  // next at 12 s
}

}  // namespace
}  // namespace platform
