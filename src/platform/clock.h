#pragma once

#include "text/time.h"

namespace platform {

// The local clock and a sleep, behind an interface so that tests can stand in a fake clock
// that they move forward by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual text::Time Now() = 0;
  virtual void Sleep(text::Duration d) = 0;
};

// The computer's clock.
Clock& systemClock();

}  // namespace platform
