#include "core/failure_notice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace core {
namespace {

const text::Time kStart = text::Time::fromUnix(5000);

// At `at` seconds a try fails and `line` tells it, or, without a line, the trouble ends. `said`
// is what Tell gave, or for the end "(ended)" when the trouble had been told.
struct Step {
  int at;
  const char* line;
  std::string said;
};

constexpr const char* kEnd = nullptr;

TEST(FailureNoticeTest, ToldWhenItStartsWhenItReadsOtherwiseAndEveryTenMinutes) {
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"the same line",
       {{0, "503", "503"},
        {3, "503", ""},
        {599, "503", ""},
        {600, "503", "503"},
        {603, "503", ""}}},
      {"another cause at once, and back",
       {{0, "503", "503"}, {3, "500", "500"}, {6, "503", "503"}, {9, "503", ""}}},
      {"an end that was told, and the next trouble told at once",
       {{0, "503", "503"}, {3, kEnd, "(ended)"}, {6, "503", "503"}}},
      {"an end with nothing told", {{0, kEnd, ""}, {3, "503", "503"}, {6, kEnd, "(ended)"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailureNotice notice;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.at);
      const text::Time now = kStart + std::chrono::seconds(step.at);
      const std::string said =
          step.line == kEnd ? (notice.End() ? "(ended)" : "") : notice.Tell(step.line, now);
      EXPECT_EQ(said, step.said);
    }
  }
}

}  // namespace
}  // namespace core
