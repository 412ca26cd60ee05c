/*
 * Feeds plays from two sources into a RecentPlays and checks, step by step, whether Take calls
 * each one new or already handed on. The first test runs a table of short sequences in which an
 * answer depends on the steps before it. The second overfills one memory to show that the oldest
 * play is the one dropped.
 */
#include "app/recent_plays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using namespace std::chrono_literals;

constexpr Source L = Source::Live;
constexpr Source H = Source::History;

struct Step {
  Source source;
  const char* title;
  const char* artist;
  // Steps run in the order of reading, not of play time, so a later step may carry an earlier
  // time.
  text::Duration at;  // play time after the case's start
  bool fresh;         // what Take must answer
};

TEST(RecentPlaysTest, OnePlayReadByBothSourcesIsTakenOnce) {
  // The limits are tried at their edges: 180 s pairs whatever was played between, 181 s is a new
  // play only because B at 90 s lies between, and 1201 s is one second past the twenty minutes.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"history entry after the live report", {{L, "A", "X", 0s, true}, {H, "A", "X", 45s, false}}},
      {"live report after the history entry", {{H, "A", "X", 0s, true}, {L, "A", "X", 20s, false}}},
      {"history time before the live time", {{L, "A", "X", 60s, true}, {H, "A", "X", 0s, false}}},
      {"letter case does not matter", {{L, "Caf\xC3\xA9", "X", 0s, true}, {H, "CAF\xC3\x89", "x", 5s, false}}},
      {"three minutes apart is still the same play",
       {{L, "A", "X", 0s, true}, {H, "A", "X", 180s, false}}},
      {"more than three minutes apart, after another, is a new play",
       {{L, "A", "X", 0s, true}, {L, "B", "X", 90s, true}, {H, "A", "X", 181s, true}}},
      {"the newest play, on air for longer than three minutes",
       {{H, "A", "X", 0s, true}, {L, "A", "X", 300s, false}}},
      {"the newest play, but more than twenty minutes apart",
       {{H, "A", "X", 0s, true}, {L, "A", "X", 1201s, true}}},
      {"another artist is another track", {{L, "A", "X", 0s, true}, {H, "A", "Y", 5s, true}}},
      {"the same source twice is not this memory's business",
       {{H, "A", "X", 0s, true}, {H, "A", "X", 5s, true}}},
      {"a remembered play stands for one play only",
       {{L, "A", "X", 0s, true}, {H, "A", "X", 10s, false}, {H, "A", "X", 150s, true}}},
      {"a dropped track is not remembered",
       {{L, "A", "X", 0s, true}, {H, "A", "X", 10s, false}, {L, "A", "X", 150s, true}}},
      {"each play of a track played twice meets its own entry",
       {{L, "A", "X", 0s, true},
        {L, "B", "X", 100s, true},
        {L, "A", "X", 400s, true},
        {H, "A", "X", 30s, false},
        {H, "B", "X", 130s, false},
        {H, "A", "X", 430s, false}}},
  };
  const text::Time start = text::Time::fromUnix(1740859200);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share titles and times, so each needs a memory of its own or its plays would pair
    // with those of the case before.
    RecentPlays plays;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(plays.Take(s.source, {s.title, s.artist, start + s.at}), s.fresh) << "step " << i;
    }
  }
}

TEST(RecentPlaysTest, OnlyTheNewestPlaysAreRemembered) {
  const text::Time start = text::Time::fromUnix(1740859200);
  RecentPlays plays;
  ASSERT_TRUE(plays.Take(Source::Live, {"First", "", start}));
  ASSERT_TRUE(plays.Take(Source::Live, {"Second", "", start}));
  // These 999 bring the total to 1001, one over kKept, so First alone is pushed out.
  for (size_t i = 0; i < RecentPlays::kKept - 1; ++i) {
    ASSERT_TRUE(plays.Take(Source::Live, {"T" + std::to_string(i), "", start}));
  }
  // Second has to be asked for first: it is paired and adds nothing, while First counts as new, is
  // remembered and would push Second out.
  EXPECT_FALSE(plays.Take(Source::History, {"Second", "", start}));  // still remembered
  EXPECT_TRUE(plays.Take(Source::History, {"First", "", start}));    // forgotten
}

}  // namespace
}  // namespace app
