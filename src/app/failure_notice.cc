/*
 * Holds back a failure whose cause matches the last one told, until kFailureRepeat passes or End
 * clears it.
 */
#include "app/failure_notice.h"

namespace app {

bool FailureNotice::Tell(const std::string& cause, text::Time now) {
  if (cause == cause_ && now - toldAt_ < kFailureRepeat) return false;
  cause_ = cause;
  toldAt_ = now;
  return true;
}

bool FailureNotice::End() {
  const bool told = !cause_.empty();
  cause_.clear();
  return told;
}

}  // namespace app
