#include "core/memory_notice.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace core {
namespace {

// A night of writes, each failing with its message or working (nullptr), and then the run's end
// with `unsent` tracks: `said` is every line, in order.
TEST(MemoryNoticeTest, AFailureIsToldOnceUntilAWriteWorksAndThenNothingIsPromised) {
  const std::string full = "Couldn't keep tonight's plays for next time (disk full).";
  const std::string waiting =
      "2 track(s) didn't go out yet. I'll send them when you start me again within 12 hours.";
  const struct {
    const char* name;
    std::vector<const char*> writes;
    std::size_t unsent;
    std::vector<std::string> said;
  } cases[] = {
      {"every write works", {nullptr, nullptr}, 2, {waiting}},
      {"nothing left to send", {nullptr}, 0, {}},
      {"failing, told once", {"disk full", "disk full", "denied"}, 2, {full}},
      {"failing again after a write worked", {"disk full", nullptr, "disk full"}, 2, {full, full}},
      {"working again by the end", {"disk full", nullptr}, 2, {full, waiting}},
      // The message is the system's: shown within its one line.
      {"a message with a line break",
       {"disk\nfull"},
       1,
       {"Couldn't keep tonight's plays for next time (disk full)."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryNotice notice;
    std::vector<std::string> said;
    for (const char* failure : c.writes) {
      if (failure == nullptr) {
        notice.Written();
      } else if (std::string line = notice.WriteFailed(failure); !line.empty()) {
        said.push_back(line);
      }
    }
    if (std::string line = notice.EndLine(c.unsent); !line.empty()) said.push_back(line);
    EXPECT_EQ(said, c.said);
  }
}

}  // namespace
}  // namespace core
