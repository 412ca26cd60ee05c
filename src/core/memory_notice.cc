/*
 * One flag, set by a failed write and cleared by Written, silences repeated failures and withholds
 * the closing promise.
 */
#include "core/memory_notice.h"

#include "text/printable.h"

namespace core {

std::string MemoryNotice::WriteFailed(const std::string& message) {
  if (failed_) return "";
  failed_ = true;
  return "Couldn't keep tonight's plays for next time (" + text::printable(message) + ").";
}

std::string MemoryNotice::EndLine(std::size_t unsent) const {
  // After a failed last write, even 2 unsent tracks give no line.
  if (failed_ || unsent == 0) return "";
  return std::to_string(unsent) +
         " track(s) didn't go out yet. I'll send them when you start me again within 12 hours.";
}

}  // namespace core
