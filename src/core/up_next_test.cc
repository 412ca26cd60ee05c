/*
 * Checks which track is chosen as next and when its list is handed over. The table plays whole
 * polls through the shared live-case runner, with the on-air reports beside the up-next lists,
 * because a reported track stops counting as next. The two tests after it call Step and Take
 * directly with an on-air state that is never fed, so that only the steadying and its times
 * matter.
 */
#include "core/up_next.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/live_case_test_support.h"

namespace core {
namespace {

TEST(UpNextTest, Table) {
  // A tick holds the second, what the poll sees, the track reported and the up-next list handed
  // over, where "[]" is a present but empty list. A deck is written as its number, + for audible
  // or - for silent, then the title and, after a slash, the artist; "auto:" lists automix's songs.
  // In the pre-listened row, B has stood since 0 and is handed over at 60; it is heard at 90, so
  // nothing comes next from then on, and the empty list follows at 100.
  std::vector<LiveCase> cases = {
      {"automix wins over a silent loaded deck",
       {{0, "2-B auto:A", "", ""}, {10, "2-B auto:A", "", "A"}}},
      {"a silent loaded deck, after 60 s",
       {{0, "1+A 2-B/Y", "", ""},
        {20, "1+A 2-B/Y", "A@0", ""},
        {57, "1+A 2-B/Y", "", ""},
        {60, "1+A 2-B/Y", "", "B/Y"},
        {63, "1+A 2-B/Y", "", ""}}},
      {"a deck pre-listened with its volume down is next, not on air, until it is heard",
       {{0, "1+A/X 2-B/Y", "", ""},
        {20, "1+A/X 2-B/Y", "A/X@0", ""},
        {60, "1+A/X 2-B/Y", "", "B/Y"},
        {90, "1-A/X 2+B/Y", "", ""},
        {100, "1-A/X 2+B/Y", "", "[]"},
        {110, "1-A/X 2+B/Y", "B/Y@90", ""}}},
      {"the just-ended track still loaded is not next",
       {{0, "1+A", "", ""},
        {20, "1+A", "A@0", ""},
        {23, "1-A 2+B", "", ""},
        {43, "1-A 2+B", "B@23", ""},
        {120, "1-A 2+B", "", ""}}},
      {"a deck holding the on-air track or the unconfirmed one is not next; the next deck is",
       {{0, "1+A 2-A 3-C", "", ""}, {20, "1+A 2-A 3-C", "A@0", ""}, {60, "1+A 2-A 3-C", "", "C"}}},
      {"a deck holding the unconfirmed track while nothing is on air is not next",
       {{0, "1+A", "", ""}, {3, "1-A 2-B", "", ""}, {63, "1-A 2-B", "", "B"}}},
      {"with no deck on air, the first silent loaded deck",
       {{0, "1-A 2-B", "", ""}, {60, "1-A 2-B", "", "A"}}},
      {"a list that changes at every poll is never handed over",
       {{0, "auto:A", "", ""},
        {8, "auto:B", "", ""},
        {16, "auto:A", "", ""},
        {24, "auto:B", "", ""},
        {34, "auto:B", "", "B"}}},
      {"a list that went away is sent as an empty list after 10 s, once",
       {{0, "auto:A,B", "", ""},
        {10, "auto:A,B", "", "A,B"},
        {13, "", "", ""},
        {22, "", "", ""},
        {23, "", "", "[]"},
        {26, "", "", ""},
        {1000, "", "", ""}}},
      {"the up-next track starts playing: an empty list 10 s later",
       {{0, "1-B", "", ""},
        {60, "1-B", "", "B"},
        {63, "1+B", "", ""},
        {73, "1+B", "", "[]"},
        {83, "1+B", "B@63", ""},
        {400, "1+B", "", ""}}},
      {"an unchanged list is sent again every 300 s",
       {{0, "auto:A", "", ""},
        {10, "auto:A", "", "A"},
        {307, "auto:A", "", ""},
        {310, "auto:A", "", "A"},
        {313, "auto:A", "", ""},
        {610, "auto:A", "", "A"}}},
      {"a change only in case is no change, and the first spelling stays",
       {{0, "auto:A/X", "", ""},
        {10, "auto:A/X", "", "A/X"},
        {13, "auto:a/x", "", ""},
        {310, "auto:a/x", "", "A/X"}}},
      {"nothing ever comes next: nothing is handed over",
       {{0, "", "", ""}, {10, "", "", ""}, {400, "", "", ""}}},
      {"sandbox and polls that failed leave the up-next state alone",
       {{0, "auto:A", "", ""},
        {4, "sandbox auto:B", "", ""},
        {7, "gone", "", ""},
        {10, "auto:A", "", "A"}}},
      {"a rehearsal in sandbox mode neither ends nor resends the list",
       {{0, "1+A auto:N", "", ""},
        {10, "1+A auto:N", "", "N"},
        {20, "1+A auto:N", "A@0", ""},
        {23, "sandbox", "", ""},
        {320, "sandbox", "", ""},
        {323, "1+A auto:N", "", "N"}}},
  };

  // After eleven reports the first track leaves recent, so on a silent deck it is next again;
  // the second is still recent.
  LiveCase eleven{"a track reported eleven reports ago counts as next again", {}};
  // T1 to T11 start 30 s apart, and each is reported 20 s after its start, with that start behind
  // the "@".
  for (int i = 0; i < 11; ++i) {
    const std::string title = "T" + std::to_string(i + 1);
    eleven.ticks.push_back({i * 30, "1+" + title, "", ""});
    eleven.ticks.push_back({i * 30 + 20, "1+" + title, title + "@" + std::to_string(i * 30), ""});
  }
  // T2 is on the lower deck and would be chosen first if it were not still recent. The 60 s of a
  // deck's list run from this tick, so T1 is due at 460.
  eleven.ticks.push_back({400, "2-T2 3-T1", "", ""});
  eleven.ticks.push_back({460, "2-T2 3-T1", "", "T1"});
  cases.push_back(eleven);

  for (const LiveCase& c : cases) runLiveCase(c);
}

// A snapshot with automix naming `list`, and one where nothing comes next (no deck loaded,
// automix off): both must stand 10 s.
DeckSnapshot automix(const std::vector<music::Track>& list) {
  DeckSnapshot s;
  s.automix = list;
  return s;
}
const DeckSnapshot kNothingNext;

// The steadying alone: a due list goes once, and again 300 s after that hand-over.
TEST(UpNextTest, TakeHandsADueListOverOnce) {
  using std::chrono::seconds;
  const text::Time t0 = text::Time::fromUnix(5000);
  // Never fed: with automix naming songs, Step returns before it asks the on-air state anything.
  const OnAir onAir;
  UpNext upNext;
  const DeckSnapshot a = automix({{"A", "X", {}}});
  upNext.Step(a, onAir, t0);
  upNext.Step(a, onAir, t0 + seconds(10));
  // Taken 2 s after it came due, so that counting the 300 s from 10 or from 12 gives different
  // answers at 311.
  const music::TrackList first = upNext.Take(t0 + seconds(12));
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].Title, "A");
  EXPECT_FALSE(upNext.Take(t0 + seconds(15)));
  // The 300 s count from the hand-over, not from when the list was due.
  upNext.Step(a, onAir, t0 + seconds(311));
  // Only 299 s since the hand-over at 12, though 301 s since the list came due.
  EXPECT_FALSE(upNext.Take(t0 + seconds(311)));
  upNext.Step(a, onAir, t0 + seconds(312));
  EXPECT_TRUE(upNext.Take(t0 + seconds(312)));
}

// Nothing due reads as an absent list; the news that nothing comes next, as a present and
// empty one.
TEST(UpNextTest, AbsentDiffersFromPresentAndEmpty) {
  using std::chrono::seconds;
  text::Time t = text::Time::fromUnix(5000);
  const OnAir onAir;
  UpNext upNext;
  // No poll has run yet, so ready_ is still false.
  EXPECT_FALSE(upNext.Take(t));
  upNext.Step(kNothingNext, onAir, t);
  t = t + seconds(10);
  upNext.Step(kNothingNext, onAir, t);
  EXPECT_FALSE(upNext.Take(t)) << "nothing ever came next: nothing to tell";

  // The 10 s start at this poll, the first to see A; the quiet polls before it do not count
  // towards them.
  upNext.Step(automix({{"A", "", {}}}), onAir, t);
  t = t + seconds(10);
  upNext.Step(automix({{"A", "", {}}}), onAir, t);
  ASSERT_TRUE(upNext.Take(t));
  // Going from A to nothing is a change like any other, so it must stand 10 s as well before it is
  // told.
  upNext.Step(kNothingNext, onAir, t);
  t = t + seconds(10);
  upNext.Step(kNothingNext, onAir, t);
  const music::TrackList got = upNext.Take(t);
  // Stops the test here if the list is absent, since the next line reads through it.
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
}

}  // namespace
}  // namespace core
