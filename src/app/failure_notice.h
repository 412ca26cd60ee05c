#pragma once

#include <chrono>
#include <string>

#include "text/time.h"

namespace app {

// How long the same trouble, with the same cause, goes untold after it was told.
inline constexpr std::chrono::minutes kFailureRepeat{10};

// When the console tells a trouble that lasts (the service out of reach at the sign-in, posts
// that fail): when it starts, when its cause changes, and otherwise at most once every
// kFailureRepeat, so that a long outage is a few lines and not one every try. Times are steady
// readings.
class FailureNotice {
 public:
  // A try failed at `now` with `cause` (never empty): whether to tell it.
  bool Tell(const std::string& cause, text::Time now);
  // The trouble is over; whether it had been told, so that its end can be told too.
  bool End();

 private:
  std::string cause_;  // as last told; empty while nothing fails
  text::Time toldAt_;
};

}  // namespace app
