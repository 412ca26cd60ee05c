#include "core/retry_wait.h"

#include <algorithm>
#include <utility>

namespace core {

namespace {

// How much a wait is varied: a fifth of it.
constexpr double kSpread = 0.2;

// `wait` times `factor`, to the millisecond.
text::Duration scaled(text::Duration wait, double factor) {
  return std::chrono::round<std::chrono::milliseconds>(
      std::chrono::duration<double, std::nano>(static_cast<double>(wait.count()) * factor));
}

}  // namespace

RetryWait::RetryWait(Draw draw) : draw_(std::move(draw)) {}

void RetryWait::Failed(text::Time now, std::optional<text::Duration> asked) {
  ++failures_;
  failedAt_ = now;
  const double draw = draw_();
  if (asked) {
    // Never sooner than asked.
    wait_ = scaled(std::clamp<text::Duration>(*asked, text::Duration::zero(), kLongestRetryWait),
                   1 + kSpread * draw);
    return;
  }
  text::Duration base = kFirstRetryWait;
  for (int i = 1; i < failures_ && base < kLongestRetryWait; ++i) base *= 2;
  wait_ = scaled(std::min<text::Duration>(base, kLongestRetryWait), 1 + kSpread * (2 * draw - 1));
}

void RetryWait::Succeeded() {
  failures_ = 0;
  wait_ = text::Duration::zero();
}

bool RetryWait::Ready(text::Time now) const { return now - failedAt_ >= wait_; }

}  // namespace core
