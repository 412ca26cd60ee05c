#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "text/time.h"

namespace core {

// The shortest and the longest wait after a failed post, before it is varied.
inline constexpr std::chrono::seconds kFirstRetryWait{3};
inline constexpr std::chrono::seconds kLongestRetryWait{60};

// When the outbox may post again after failed posts. The first failure waits 3 s, each further
// one twice as long as the one before, up to 60 s, and each wait is varied at random by up to a
// fifth either way, so that many programs that lost the service at the same moment do not all
// come back in step. A wait the service asked for (a Retry-After) replaces that, up to 60 s, and
// is only ever lengthened, by up to a fifth. A post that goes through starts again from 3 s.
// Times are steady readings.
class RetryWait {
 public:
  // A number drawn at random, at least 0 and less than 1. The run draws from a generator that
  // the system seeds; tests give fixed numbers.
  using Draw = std::function<double()>;

  explicit RetryWait(Draw draw);

  // A post failed at `now`; `asked` is the wait the service asked for, if any.
  void Failed(text::Time now, std::optional<text::Duration> asked);
  // A post went through: there is nothing to wait for, and the next failure waits 3 s again.
  void Succeeded();
  // Whether a post may go out at `now`.
  bool Ready(text::Time now) const;
  // The wait after the last failure; zero when the last post went through.
  text::Duration wait() const { return wait_; }

 private:
  Draw draw_;
  int failures_ = 0;  // in a row
  text::Time failedAt_;
  text::Duration wait_{0};
};

}  // namespace core
