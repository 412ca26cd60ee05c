#pragma once

#include "text/time.h"

namespace text {

// A local time zone, summer time included: the computer's own, which the platform provides, or a
// test's fixed one.
class TimeZone {
 public:
  virtual ~TimeZone() = default;

  // The offset from UTC in seconds that is in force at the instant t.
  virtual int LocalOffset(Time t) const = 0;

  // The instant at which the local clock shows the given date and time. A clock time that a
  // summer-time change skips or repeats resolves as the zone's local-time conversion does.
  virtual Time FromLocal(const Civil& local) const = 0;

  // The local calendar date and clock time at t.
  Civil ToLocal(Time t) const;
};

}  // namespace text
