#include "core/recent_plays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core {
namespace {

using namespace std::chrono_literals;

constexpr Source L = Source::Live;
constexpr Source H = Source::History;

struct Step {
  Source source;
  std::string title;  // "Song|Club Mix": the title with the remix history reading joins to it
  const char* artist;
  text::Duration at;  // play time after the case's start
  bool fresh;         // what Admit must answer
  text::Duration length{};
};

music::Track trackOf(const Step& s, text::Time start) {
  music::Track t{s.title, s.artist, start + s.at};
  t.length = s.length;
  if (const size_t bar = s.title.find('|'); bar != std::string::npos) {
    t.bareTitle = s.title.substr(0, bar);
    t.Title = t.bareTitle + " (" + s.title.substr(bar + 1) + ")";
  }
  return t;
}

// Takes the steps in order, each answered as the step says.
void expectSteps(const char* name, const std::vector<Step>& steps) {
  SCOPED_TRACE(name);
  const text::Time start = text::Time::fromUnix(1740859200);
  RecentPlays plays;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    EXPECT_EQ(plays.Admit(s.source, trackOf(s, start)), s.fresh) << "step " << i;
  }
}

TEST(RecentPlaysTest, OnePlayReadByBothSourcesIsTakenOnce) {
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"history entry after the live report", {{L, "A", "X", 0s, true}, {H, "A", "X", 45s, false}}},
      {"live report after the history entry", {{H, "A", "X", 0s, true}, {L, "A", "X", 20s, false}}},
      {"history time before the live time", {{L, "A", "X", 60s, true}, {H, "A", "X", 0s, false}}},
      {"letter case does not matter",
       {{L, "Caf\xC3\xA9", "X", 0s, true}, {H, "CAF\xC3\x89", "x", 5s, false}}},
      {"three minutes apart is still the same play",
       {{L, "A", "X", 0s, true}, {H, "A", "X", 180s, false}}},
      {"more than three minutes apart, after another, is a new play",
       {{L, "A", "X", 0s, true}, {L, "B", "X", 90s, true}, {H, "A", "X", 181s, true}}},
      {"the newest play, on air for longer than three minutes",
       {{H, "A", "X", 0s, true}, {L, "A", "X", 300s, false}}},
      {"the newest play, but more than twenty minutes apart",
       {{H, "A", "X", 0s, true}, {L, "A", "X", 1201s, true}}},
      {"another artist is another track", {{L, "A", "X", 0s, true}, {H, "A", "Y", 5s, true}}},
      {"live reading twice is not this memory's business",
       {{L, "A", "X", 0s, true}, {L, "A", "X", 5s, true}}},
      {"a remembered play stands for one play only",
       {{L, "A", "X", 0s, true}, {H, "A", "X", 10s, false, 120s}, {H, "A", "X", 150s, true}}},
      {"a dropped track is not remembered",
       {{L, "A", "X", 0s, true}, {H, "A", "X", 10s, false}, {L, "A", "X", 150s, true}}},
      {"each play of a track played twice meets its own entry",
       {{L, "A", "X", 0s, true},
        {L, "B", "X", 100s, true},
        {L, "A", "X", 400s, true},
        {H, "A", "X", 30s, false},
        {H, "B", "X", 130s, false},
        {H, "A", "X", 430s, false}}},
      {"the first of two plays never confirmed live is a new play from the history",
       {{L, "B", "X", 100s, true},
        {L, "A", "X", 400s, true},
        {H, "A", "X", 0s, true},
        {H, "B", "X", 102s, false},
        {H, "A", "X", 402s, false}}},
      {"timed from the middle by live reading, with no other song between",
       {{L, "A", "X", 300s, true},
        {L, "B", "X", 600s, true},
        {H, "A", "X", 0s, false},
        {H, "B", "X", 601s, false}}},
      {"a replay after a history play meets its own entry",
       {{L, "A", "X", 0s, true},
        {H, "R", "X", 60s, true},
        {L, "A", "X", 170s, true},
        {H, "A", "X", 2s, false},
        {H, "A", "X", 172s, false}}},
      {"a history title with its remix is the live title",
       {{L, "Song", "X", 0s, true}, {H, "Song|Club Mix", "X", 45s, false}}},
      {"and the other way round",
       {{H, "song|Club Mix", "X", 0s, true}, {L, "SONG", "X", 20s, false}}},
      {"a live title with the remix",
       {{H, "Song|Dub", "X", 0s, true}, {L, "Song (Dub)", "X", 20s, false}}},
      {"a title in quotes is the title live reading gives without them",
       {{L, "Heroes", "David Bowie", 0s, true}, {H, "\"Heroes\"", "David Bowie", 45s, false}}},
      {"and the other way round, with the remix",
       {{H, "'Heroes'|Single Version", "X", 0s, true}, {L, "heroes", "X", 20s, false}}},
      {"quotes on one side only are part of the title",
       {{L, "Heroes", "X", 0s, true}, {H, "\"Heroes", "X", 45s, true}}},
      {"the remix does not change the artist",
       {{L, "Song", "X", 0s, true}, {H, "Song|Club Mix", "Y", 45s, true}}},
  };
  for (const auto& c : cases) expectSteps(c.name, c.steps);
}

// VirtualDJ closed and opened again logs the song that was on air once more, with the same time
// or a new one: still the one play, until the song could have ended.
TEST(RecentPlaysTest, AnEntryLoggedAgainIsTheSamePlay) {
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"the same time", {{H, "A", "X", 0s, true}, {H, "A", "X", 0s, false}}},
      {"the same time, after other songs",
       {{H, "A", "X", 0s, true}, {H, "B", "X", 200s, true}, {H, "A", "X", 0s, false}}},
      {"the same time as a play counted live",
       {{L, "A", "X", 0s, true}, {H, "A", "X", 10s, false}, {H, "A", "X", 10s, false}}},
      {"a new time before its length is over",
       {{H, "A", "X", 0s, true, 200s}, {H, "A", "X", 150s, false}}},
      {"an encore after its length is over",
       {{H, "A", "X", 0s, true, 200s}, {H, "A", "X", 230s, true}}},
      {"without a length, within ten minutes",
       {{H, "A", "X", 0s, true}, {H, "A", "X", 599s, false}}},
      {"without a length, after ten minutes", {{H, "A", "X", 0s, true}, {H, "A", "X", 601s, true}}},
      {"first handed on live, its length from the history's entry",
       {{L, "A", "X", 0s, true}, {H, "A", "X", 30s, false, 200s}, {H, "A", "X", 150s, false}}},
      {"first handed on live, an encore after its length",
       {{L, "A", "X", 0s, true}, {H, "A", "X", 30s, false, 200s}, {H, "A", "X", 250s, true}}},
      {"another song between",
       {{H, "A", "X", 0s, true}, {H, "B", "X", 60s, true}, {H, "A", "X", 120s, true}}},
      {"a live track is not an entry",
       {{H, "A", "X", 0s, true}, {L, "A", "X", 0s, false}, {L, "A", "X", 0s, true}}},
  };
  for (const auto& c : cases) expectSteps(c.name, c.steps);
}

// The plays of an earlier run: what is still on air after a restart, and what the history's
// first look hands out again, are those plays.
TEST(RecentPlaysTest, ThePlaysOfAnEarlierRun) {
  const struct {
    const char* name;
    std::vector<Step> earlier;
    Step now;
  } cases[] = {
      {"still on air, seen live", {{L, "A", "X", 0s, true}}, {L, "A", "X", 40s, false}},
      {"logged, then seen live", {{H, "A", "X", 0s, true}}, {L, "A", "X", 60s, false}},
      {"seen live, then the history's track on air",
       {{L, "A", "X", 20s, true}},
       {H, "A", "X", 0s, false}},
      {"logged, then logged again", {{H, "A", "X", 0s, true}}, {H, "A", "X", 0s, false}},
      {"not the last play",
       {{L, "A", "X", 0s, true}, {L, "B", "X", 300s, true}},
       {L, "A", "X", 400s, true}},
      {"twenty minutes later", {{L, "A", "X", 0s, true}}, {L, "A", "X", 1201s, true}},
      {"a long song still on air", {{H, "A", "X", 0s, true, 1800s}}, {L, "A", "X", 1500s, false}},
      {"another song", {{L, "A", "X", 0s, true}}, {L, "B", "X", 40s, true}},
  };
  const text::Time start = text::Time::fromUnix(1740859200);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecentPlays plays;
    for (const Step& s : c.earlier) plays.Restore({s.source, trackOf(s, start), false, true});
    EXPECT_EQ(plays.Admit(c.now.source, trackOf(c.now, start)), c.now.fresh);
  }
}

// An entry that carries the time it was read (it had none of its own, or one over 6 hours old)
// is the oldest live play of its song not yet paired.
TEST(RecentPlaysTest, AnEntryWithoutItsOwnTimeIsTheOldestLivePlayOfItsSong) {
  const text::Time start = text::Time::fromUnix(1740859200);
  const text::Time read = start + 8h;
  const auto untimed = [&](const char* title) {
    music::Track t{title, "X", read};
    t.ownTime = false;
    return t;
  };
  RecentPlays plays;
  ASSERT_TRUE(plays.Admit(Source::Live, {"A", "X", start}));
  ASSERT_TRUE(plays.Admit(Source::Live, {"B", "X", start + 1h}));
  ASSERT_TRUE(plays.Admit(Source::Live, {"A", "X", start + 7h}));
  EXPECT_FALSE(plays.Admit(Source::History, untimed("A")));
  EXPECT_FALSE(plays.Admit(Source::History, untimed("B")));
  // The later A pairs with its own entry by time, and an A beyond that is a new play.
  EXPECT_FALSE(plays.Admit(Source::History, {"A", "X", start + 7h}));
  EXPECT_TRUE(plays.Admit(Source::History, untimed("A")));
  EXPECT_TRUE(plays.Admit(Source::History, untimed("C")));
}

// A play that history reading counted as handled (logged before the start) is not posted by
// the history; seen live, it goes out, and stands for no later entry of the song.
TEST(RecentPlaysTest, APlayLoggedBeforeTheStartPairsWithTheLivePlay) {
  const text::Time start = text::Time::fromUnix(1740859200);
  RecentPlays plays;
  music::Track logged{"A", "X", start + -60s};
  logged.length = 120s;  // over by the time it is logged again
  plays.Handled(logged);
  EXPECT_TRUE(plays.Admit(Source::Live, {"A", "X", start}));
  EXPECT_TRUE(plays.Admit(Source::History, {"A", "X", start + 150s}));  // played again
  EXPECT_FALSE(plays.Admit(Source::Live, {"A", "X", start + 170s}));    // and seen live
  // One logged long before pairs with no live play, which meets its own entry.
  plays.Handled({"B", "X", start + -30min});
  EXPECT_TRUE(plays.Admit(Source::Live, {"B", "X", start + 200s}));
  EXPECT_FALSE(plays.Admit(Source::History, {"B", "X", start + 230s}));
}

TEST(RecentPlaysTest, OnlyTheNewestPlaysAreRemembered) {
  const text::Time start = text::Time::fromUnix(1740859200);
  RecentPlays plays;
  ASSERT_TRUE(plays.Admit(Source::Live, {"First", "", start}));
  ASSERT_TRUE(plays.Admit(Source::Live, {"Second", "", start}));
  for (size_t i = 0; i < RecentPlays::kKept - 1; ++i) {
    ASSERT_TRUE(plays.Admit(Source::Live, {"T" + std::to_string(i), "", start}));
  }
  EXPECT_FALSE(plays.Admit(Source::History, {"Second", "", start}));  // still remembered
  EXPECT_TRUE(plays.Admit(Source::History, {"First", "", start}));    // forgotten
}

}  // namespace
}  // namespace core
