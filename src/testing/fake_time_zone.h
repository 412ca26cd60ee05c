#pragma once

// Test support: the time zone of the tests.

#include <cstdint>
#include <optional>

#include "platform/local_time.h"

namespace platform {

// A time zone for tests: a fixed offset from UTC (none unless the test gives one), and, when the
// test sets one, a single change of offset at a given instant, as summer time begins or ends.
class FakeTimeZone : public TimeZone {
 public:
  explicit FakeTimeZone(int offset = 0) : before_(offset), after_(offset) {}

  // The offset from now on is `offset`, with no change.
  void setOffset(int offset) {
    before_ = after_ = offset;
    change_.reset();
  }
  // The offset changes to `after` at the instant `at`; before it the current one holds.
  void changeAt(text::Time at, int after) {
    change_ = at;
    after_ = after;
  }

  int LocalOffset(text::Time t) const override {
    return change_ && t >= *change_ ? after_ : before_;
  }
  // A clock time that the change repeats is the earlier instant; one that it skips is read with
  // the offset before the change.
  text::Time FromLocal(const text::Civil& local) const override {
    const int64_t wall = text::secondsFromCivil(local);
    const text::Time before{wall - before_, local.nsec};
    if (!change_ || before < *change_) return before;
    const text::Time after{wall - after_, local.nsec};
    return after >= *change_ ? after : before;
  }

 private:
  int before_;
  int after_;
  std::optional<text::Time> change_;
};

}  // namespace platform
