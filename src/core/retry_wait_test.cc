/*
 * Checks the waits after failed posts with fixed draws in place of random ones, so that each
 * expected wait is an exact number. The failures carry made-up steady times, and the tests read
 * back the wait and whether a post may go. Two tables cover the doubling and the wait asked for;
 * the last test takes one object through failures and a success in turn.
 */
#include "core/retry_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace core {
namespace {

using namespace std::chrono_literals;
using Waits = std::vector<text::Duration>;

const text::Time kStart = text::Time::fromUnix(1000);

// The waits after `failures` failures in a row, each drawing `draw`.
Waits waitsAfter(int failures, double draw) {
  RetryWait retry([draw] { return draw; });
  Waits waits;
  for (int i = 0; i < failures; ++i) {
    retry.Failed(kStart, std::nullopt);
    waits.push_back(retry.wait());
  }
  return waits;
}

// The draw sets the factor: 0 gives 0.8 (3 s becomes 2400 ms), 0.5 gives 1, and just under 1 gives
// almost 1.2, which rounding to the millisecond makes 3600 ms.
TEST(RetryWaitTest, WaitsDoubleFromThreeSecondsToAMinuteVariedByAFifth) {
  struct Case {
    double draw;
    Waits waits;
  } cases[] = {
      {0.5, {3s, 6s, 12s, 24s, 48s, 60s, 60s}},
      {0, {2400ms, 4800ms, 9600ms, 19200ms, 38400ms, 48s, 48s}},
      {0.75, {3300ms, 6600ms, 13200ms, 26400ms, 52800ms, 66s, 66s}},
      {0.9999999, {3600ms, 7200ms, 14400ms, 28800ms, 57600ms, 72s, 72s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    EXPECT_EQ(waitsAfter(7, c.draw), c.waits);
  }
  // The doubling stops at 96 s, the first base past the limit, so a long row of failures cannot
  // overflow it.
  EXPECT_EQ(waitsAfter(100, 0.5).back(), 60s);
}

TEST(RetryWaitTest, AWaitAskedForIsKeptUpToAMinuteAndOnlyLengthened) {
  struct Case {
    text::Duration asked;
    double draw;
    text::Duration wait;
  } cases[] = {
      {20s, 0, 20s},  {20s, 0.5, 22s},  {20s, 0.9999999, 24s}, {0s, 0.5, 0s},
      {600s, 0, 60s}, {600s, 0.5, 66s}, {1500ms, 0, 1500ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked.count());
    SCOPED_TRACE(c.draw);
    RetryWait retry([&c] { return c.draw; });
    retry.Failed(kStart, c.asked);
    EXPECT_EQ(retry.wait(), c.wait);
  }
}

TEST(RetryWaitTest, TheWaitEndsOnTimeAndASuccessStartsAgain) {
  RetryWait retry([] { return 0.5; });
  EXPECT_TRUE(retry.Ready(kStart));
  retry.Failed(kStart, std::nullopt);
  EXPECT_FALSE(retry.Ready(kStart + 2999ms));
  EXPECT_TRUE(retry.Ready(kStart + 3s));
  retry.Failed(kStart + 3s, 10s);  // a wait asked for counts as a failure in the row
  retry.Failed(kStart + 13s, std::nullopt);
  // The third failure in a row: 3 s doubled twice, although the second wait was the service's own
  // 10 s.
  EXPECT_EQ(retry.wait(), 12s);
  EXPECT_FALSE(retry.Ready(kStart + 24s));
  retry.Succeeded();
  EXPECT_TRUE(retry.Ready(kStart + 13s));
  EXPECT_EQ(retry.wait(), 0s);
  retry.Failed(kStart + 30s, std::nullopt);
  EXPECT_EQ(retry.wait(), 3s);
}

}  // namespace
}  // namespace core
