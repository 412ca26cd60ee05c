#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>

#include "platform/console_interrupt.h"
#include "platform/env.h"
#include "platform/ticker.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

TEST(ConsoleInterruptTest, HoldsOneNoticeForTheLoop) {
  ConsoleInterrupt::Start();
  EXPECT_FALSE(ConsoleInterrupt::Wait(milliseconds(0)));
  raise(SIGINT);
  raise(SIGINT);  // dropped: the one slot is taken
  EXPECT_TRUE(ConsoleInterrupt::Wait(milliseconds(0)));
  EXPECT_FALSE(ConsoleInterrupt::Wait(milliseconds(10)));
}

// An exchange in flight looks at the notice without taking it: the loop still gets it.
TEST(ConsoleInterruptTest, PendingLooksWithoutTaking) {
  ConsoleInterrupt::Start();
  EXPECT_FALSE(ConsoleInterrupt::Pending());
  raise(SIGINT);
  EXPECT_TRUE(ConsoleInterrupt::Pending());
  EXPECT_TRUE(ConsoleInterrupt::Pending());
  EXPECT_TRUE(ConsoleInterrupt::Wait(milliseconds(0)));
  EXPECT_FALSE(ConsoleInterrupt::Pending());
}

TEST(ConsoleInterruptTest, TickerAndInterruptReturnsAWaitingInterrupt) {
  ConsoleInterrupt::Start();
  std::unique_ptr<LoopEvents> events = systemEnv().NewLoopEvents(std::chrono::seconds(3));
  auto start = std::chrono::steady_clock::now();
  raise(SIGINT);
  EXPECT_EQ(events->Next(), LoopEvent::Interrupt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(500));
}

}  // namespace
}  // namespace platform
