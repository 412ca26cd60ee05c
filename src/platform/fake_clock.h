#pragma once

#include "platform/clock.h"

namespace platform {

// A clock for tests: time stands still until the test (or a Sleep) moves it.
class FakeClock : public Clock {
 public:
  explicit FakeClock(text::Time start = text::Time::fromUnix(1740859445)) : now_(start) {}
  text::Time Now() override { return now_; }
  void Sleep(text::Duration d) override { now_ = now_ + d; }
  void Advance(text::Duration d) { now_ = now_ + d; }
  void Set(text::Time t) { now_ = t; }

 private:
  text::Time now_;
};

}  // namespace platform
