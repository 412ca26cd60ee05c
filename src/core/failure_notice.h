#pragma once

#include <chrono>
#include <string>

#include "text/time.h"

namespace core {

// How long the same trouble, told with the same line, goes untold after it was told.
inline constexpr std::chrono::minutes kFailureRepeat{10};

// When the console tells a trouble that lasts (the service out of reach at the sign-in, posts
// that fail): when it starts, when the line that tells it reads otherwise (its cause changed),
// and otherwise at most once every kFailureRepeat, so that a long outage is a few lines and not
// one every try. Times are steady readings.
class FailureNotice {
 public:
  // A try failed at `now`, and `line` (never empty) tells it: the line to say now, or empty.
  std::string Tell(std::string line, text::Time now);
  // The trouble is over; whether it had been told, so that its end can be told too.
  bool End();

 private:
  std::string told_;  // the line last told; empty while nothing fails
  text::Time toldAt_;
};

}  // namespace core
