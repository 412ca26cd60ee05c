/*
 * Tests the up-next list in two ways. The table drives a whole watcher through timed scenes, where
 * each tick polls and then takes the due list, so deck search, automix and steadying are checked
 * together. The other tests call UpNext directly on a fake clock, to pin down the hand-over and
 * the difference between an absent list and an empty one.
 */
#include "network/up_next.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "network/timed_case_test_support.h"
#include "testing/fake_clock.h"

namespace network {
namespace {

TEST(UpNextTest, Table) {
  // In these rows an automix list must stand for 10 s and a track found on a deck for 60 s. The
  // wait runs from the tick at which the list took its form: in the changing list, B appears for
  // good at 24 and is due at 34. A resend runs from the hand-over: taken at 10, the list is not
  // due at 307, after 297 s, but is at 310. In the sandbox row the ticks at 4 and 7 show B but do
  // not restart the wait, so A is still due at 10.
  std::vector<TimedCase> cases = {
      {"automix with more than five songs: the first five, 10 s after they appeared",
       {{0, "auto:A/X,B,C,D,E,F", "", ""},
        {9, "auto:A/X,B,C,D,E,F", "", ""},
        {10, "auto:A/X,B,C,D,E,F", "", "A/X,B,C,D,E"},
        {13, "auto:A/X,B,C,D,E,F", "", ""}}},
      {"automix with an empty third title",
       {{0, "auto:A,B,,D", "", ""}, {10, "auto:A,B,,D", "", "A,B"}}},
      {"automix with an error for a title ends the list there",
       {{0, "auto:A,Error:-2147024891,C", "", ""}, {10, "auto:A,Error:-2147024891,C", "", "A"}}},
      {"automix naming no song: the decks are searched",
       {{0, "auto: 2-B", "", ""}, {59, "auto: 2-B", "", ""}, {60, "auto: 2-B", "", "B"}}},
      {"automix wins over a silent loaded deck",
       {{0, "2-B auto:A", "", ""}, {10, "2-B auto:A", "", "A"}}},
      {"a silent loaded deck, after 60 s",
       {{0, "1+A 2-B/Y", "", ""},
        {20, "1+A 2-B/Y", "A@0", ""},
        {57, "1+A 2-B/Y", "", ""},
        {60, "1+A 2-B/Y", "", "B/Y"},
        {63, "1+A 2-B/Y", "", ""}}},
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
      {"sandbox and failed polls leave the up-next state alone",
       {{0, "auto:A", "", ""},
        {4, "sandbox auto:B", "", ""},
        {7, "1! auto:B", "error", ""},
        {10, "auto:A", "", "A"}}},
  };

  // After eleven reports the first track leaves recent, so on a silent deck it is next again;
  // the second is still recent.
  TimedCase eleven{"a track reported eleven reports ago counts as next again", {}};
  // Each track gets 30 s on deck 1 and is reported 20 s after it starts, stamped with its start:
  // T1 at 20 as "T1@0", T11 at 320 as "T11@300".
  for (int i = 0; i < 11; ++i) {
    const std::string title = "T" + std::to_string(i + 1);
    eleven.ticks.push_back({i * 30, "1+" + title, "", ""});
    eleven.ticks.push_back({i * 30 + 20, "1+" + title, title + "@" + std::to_string(i * 30), ""});
  }
  // T2 sits on the lower deck and would win if it were no longer recent. It is passed over, so T1
  // on deck 3 is found, and 60 s later it is due.
  eleven.ticks.push_back({400, "2-T2 3-T1", "", ""});
  eleven.ticks.push_back({460, "2-T2 3-T1", "", "T1"});
  cases.push_back(eleven);

  // Every case gets its own fake server, clock and watcher, so nothing carries over from one to
  // the next.
  for (const TimedCase& c : cases) runTimedCase(c);
}

// The steadying alone, on a fake clock.
TEST(UpNextTest, TakeHandsADueListOverOnce) {
  using std::chrono::seconds;
  platform::FakeClock clock;
  UpNext upNext(clock);
  const music::TrackList a = std::vector<music::Track>{{"A", "X", {}}};
  // The first call only notes the list and the time; it takes a later Update to make it due.
  upNext.Update(a, seconds(10));
  clock.Advance(seconds(10));
  // Exactly 10 s have passed, and a wait that is just reached counts as over.
  upNext.Update(a, seconds(10));
  const music::TrackList first = upNext.Take();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].Title, "A");
  // The clock has not moved since the hand-over, so the stamp must equal the present reading.
  EXPECT_EQ(upNext.lastTaken(), clock.Steady());
  clock.Advance(seconds(3));
  EXPECT_FALSE(upNext.Take());
  // A Take that finds nothing due must leave the stamp alone; otherwise frequent polling would
  // push the 300 s resend ahead of itself for ever.
  EXPECT_EQ(upNext.lastTaken(), clock.Steady() + seconds(-3));
}

// Nothing due reads as an absent list; the news that nothing comes next, as a present and
// empty one.
TEST(UpNextTest, AbsentDiffersFromPresentAndEmpty) {
  using std::chrono::seconds;
  platform::FakeClock clock;
  UpNext upNext(clock);
  // Before any Update there is nothing to hand over.
  EXPECT_FALSE(upNext.Take());
  upNext.Update(std::nullopt, seconds(10));
  clock.Advance(seconds(10));
  // The wait is over, but an absent list equals the confirmed one UpNext starts with, so no change
  // is found.
  upNext.Update(std::nullopt, seconds(10));
  EXPECT_FALSE(upNext.Take()) << "nothing ever came next: nothing to tell";

  upNext.Update(std::vector<music::Track>{{"A", "", {}}}, seconds(10));
  clock.Advance(seconds(10));
  upNext.Update(std::vector<music::Track>{{"A", "", {}}}, seconds(10));
  // Confirms a real list, against which the absence that follows counts as a change.
  ASSERT_TRUE(upNext.Take());
  upNext.Update(std::nullopt, seconds(10));
  clock.Advance(seconds(10));
  upNext.Update(std::nullopt, seconds(10));
  const music::TrackList got = upNext.Take();
  // Present although the list given to Update was absent: Take turns the confirmed absence into an
  // empty list.
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
}

}  // namespace
}  // namespace network
