/*
 * Tell keeps the line and time it last returned, and End clears that line so the next failure is
 * told at once.
 */
#include "core/failure_notice.h"

#include <utility>

namespace core {

std::string FailureNotice::Tell(std::string line, text::Time now) {
  if (line == told_ && now - toldAt_ < kFailureRepeat) return "";
  told_ = std::move(line);
  toldAt_ = now;
  return told_;
}

bool FailureNotice::End() {
  const bool told = !told_.empty();
  told_.clear();
  return told;
}

}  // namespace core
