#pragma once

#include "text/time_zone.h"

namespace platform {

// The time zone interface under the name the platform's code and tests have always used.
using TimeZone = text::TimeZone;

// The computer's local time zone, as the platform's local-time conversion knows it. Reached
// through the Clock. Lives for the whole process.
const TimeZone& systemTimeZone();

}  // namespace platform
