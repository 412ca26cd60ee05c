#pragma once

#include "text/time.h"

namespace platform {

// A local time zone, summer time included: the computer's own (systemTimeZone), reached
// through the Clock, or a test's fixed one.
class TimeZone {
 public:
  virtual ~TimeZone() = default;

  // The offset from UTC in seconds that is in force at the instant t.
  virtual int LocalOffset(text::Time t) const = 0;

  // The instant at which the local clock shows the given date and time. A clock time that a
  // summer-time change skips or repeats resolves as the zone's local-time conversion does.
  virtual text::Time FromLocal(const text::Civil& local) const = 0;

  // The local calendar date and clock time at t.
  text::Civil ToLocal(text::Time t) const;
};

// The computer's local time zone, as the platform's local-time conversion knows it. Lives for
// the whole process.
const TimeZone& systemTimeZone();

}  // namespace platform
