#pragma once

#include "text/time.h"

namespace platform {

// The computer's local time zone, summer time included.

// The offset from UTC in seconds that is in force at the instant t.
int localOffset(text::Time t);

// The instant at which the local clock shows the given date and time. A clock time that a
// summer-time change skips or repeats resolves as the platform's local-time conversion does.
text::Time fromLocal(const text::Civil& local);

// The local calendar date and clock time at t.
text::Civil toLocal(text::Time t);

}  // namespace platform
