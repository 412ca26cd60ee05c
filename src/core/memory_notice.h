#pragma once

#include <cstddef>
#include <string>

namespace core {

// What the console says of the file that keeps the plays for the next run: that it could not be
// written, once until a write works again; and at the end of the run, how many tracks wait for
// the next one, unless the file could not be written (then nothing is promised).
class MemoryNotice {
 public:
  // A write failed with the error `message`: the line to say now, or empty.
  std::string WriteFailed(const std::string& message);
  // A write worked.
  void Written() { failed_ = false; }
  // At the end of the run, with `unsent` tracks not sent: the line to say, or empty.
  std::string EndLine(std::size_t unsent) const;

 private:
  bool failed_ = false;  // the last write failed, and that was said
};

}  // namespace core
