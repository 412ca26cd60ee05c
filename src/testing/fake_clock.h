#pragma once

// Test support: the clock of the tests.

#include <functional>

#include "platform/clock.h"
#include "testing/fake_time_zone.h"

namespace platform {

// A clock for tests: time stands still until the test (or a Sleep) moves it. The steady
// reading starts at the same value as the time of day and moves with it, except when the test
// sets the computer's clock (SetTimeOfDay). Its zone is a FakeTimeZone, UTC unless the test
// changes it.
class FakeClock : public Clock {
 public:
  explicit FakeClock(text::Time start = text::Time::fromUnix(1740859445))
      : now_(start), steady_(start) {}
  text::Time Now() override { return now_; }
  text::Time Steady() override { return steady_; }
  void Sleep(text::Duration d) override {
    Advance(d);
    if (onSleep) onSleep();
  }
  const TimeZone& zone() override { return zone_; }
  FakeTimeZone& fakeZone() { return zone_; }
  // Time passes.
  void Advance(text::Duration d) {
    now_ = now_ + d;
    steady_ = steady_ + d;
  }
  // Time passes until `t` (or, for a `t` in the past, as much time goes back).
  void Set(text::Time t) { Advance(t - now_); }
  // The computer's clock is set to `t`, forward or back; no time passes.
  void SetTimeOfDay(text::Time t) { now_ = t; }

  // Called after each Sleep has moved the time, when set: what happens during the wait.
  std::function<void()> onSleep;

 private:
  text::Time now_;
  text::Time steady_;
  FakeTimeZone zone_;
};

}  // namespace platform
