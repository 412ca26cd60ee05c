#pragma once

#include "platform/local_time.h"
#include "text/time.h"

namespace platform {

// The local clock, its time zone and a sleep, behind an interface so that tests can stand in a fake
// clock that they move forward by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  // The time of day, as the computer's clock says: for play times and file times. It jumps
  // when the clock is set.
  virtual text::Time Now() = 0;
  // A reading of a clock that only moves forward, at the pace of real time, whatever is done
  // to the computer's clock: for measuring waits, as the difference of two readings. Its value
  // is no time of day (and never the zero time, which lies further back than any wait).
  virtual text::Time Steady() = 0;
  virtual void Sleep(text::Duration d) = 0;
  // The local time zone in which the time of day is shown: for local dates and clock times.
  virtual const TimeZone& zone() = 0;
};

// The computer's clock.
Clock& systemClock();

}  // namespace platform
