/*
 * Feeds OnAir scripted polls and checks which plays it reports, when, and with what start time.
 * The table cases go through runLiveCase as short text scripts. The later tests call Update
 * directly, so that they can set the time of day and the steady reading apart, or mix in plays
 * heard of through PlayedElsewhere. Each case or test starts from a fresh OnAir, but inside one
 * the polls build on each other: the deck chosen last, the unconfirmed track and the recent list
 * carry over, so the order of the steps matters.
 */
#include "core/on_air.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/live_case_test_support.h"

namespace core {
namespace {

// Each tick gives the second, the decks and the play expected from that poll. In the decks text,
// "1+A/X" is deck 1 audible with title A by artist X, and a minus sign makes the deck silent.
// "A/X@0" is that track reported with the start time of second 0.
TEST(OnAirTest, Table) {
  // In the first case the poll at 0 only takes A as unconfirmed. At 19 the wait is one second
  // short, at 20 it is met and A is reported, and from 23 on A equals the last play, so nothing
  // more comes. A wait is checked only when a poll arrives, so the cases put ticks right before
  // and on the limit.
  std::vector<LiveCase> cases = {
      {"reported once, 20 s after it was first seen, with that time",
       {{0, "1+A/X", "", ""},
        {3, "1+A/X", "", ""},
        {19, "1+A/X", "", ""},
        {20, "1+A/X", "A/X@0", ""},
        {23, "1+A/X", "", ""},
        {500, "1+A/X", "", ""}}},
      {"19 s then a new track: the first is never reported",
       {{0, "1+A", "", ""},
        {19, "1+A", "", ""},
        {22, "1+B", "", ""},
        {41, "1+B", "", ""},
        {42, "1+B", "B@22", ""}}},
      {"a pause does not restart the 20 s, nor does a moment without Network Control",
       {{0, "1+A", "", ""},
        {6, "1-A", "", ""},
        {9, "", "", ""},
        {12, "gone", "", ""},
        {15, "1+A", "", ""},
        {20, "1+A", "A@0", ""}}},
      {"another track in between restarts them",
       {{0, "1+A", "", ""},
        {6, "1+B", "", ""},
        {12, "1+A", "", ""},
        {30, "1+A", "", ""},
        {32, "1+A", "A@12", ""}}},
      {"the track reported last, played again",
       {{0, "1+A", "", ""},
        {20, "1+A", "A@0", ""},
        {25, "", "", ""},
        {30, "1+A", "", ""},
        {60, "1+A", "", ""},
        {63, "1+B", "", ""},
        {83, "1+B", "B@63", ""},
        {86, "1+A", "", ""},
        {106, "1+A", "A@86", ""}}},
      {"a track restarted, on its deck or on the other one, is no new play",
       {{0, "1+A", "", ""},
        {20, "1+A", "A@0", ""},
        {100, "1-A", "", ""},
        {103, "1+A", "", ""},
        {200, "1+A", "", ""},
        {203, "1-A 2+A", "", ""},
        {260, "2+A", "", ""}}},
      {"the track reported last, on air again, clears the unconfirmed track",
       {{0, "1+A", "", ""},
        {20, "1+A", "A@0", ""},
        {23, "1+B", "", ""},
        {26, "1+A", "", ""},
        {29, "1+B", "", ""},
        {46, "1+B", "", ""},
        {49, "1+B", "B@29", ""}}},
      {"two audible decks: the deck chosen last stays on air",
       {{0, "2+B", "", ""},
        {3, "1+A 2+B", "", ""},
        {20, "1+A 2+B", "B@0", ""},
        {23, "1+A 2-B", "", ""},
        {43, "1+A 2-B", "A@23", ""}}},
      {"a blend with both decks audible for 40 s: the deck on air keeps the air",
       {{0, "2+B", "", ""},
        {20, "2+B", "B@0", ""},
        {23, "1+A 2+B", "", ""},
        {43, "1+A 2+B", "", ""},
        {63, "1+A 2+B", "", ""},
        {66, "1+A 2-B", "", ""},
        {85, "1+A 2-B", "", ""},
        {86, "1+A 2-B", "A@66", ""}}},
      {"a fade over 30 s: the new track's play begins when the old one is silent",
       {{0, "1+A", "", ""},
        {20, "1+A", "A@0", ""},
        {30, "1+A 2+B", "", ""},
        {45, "1+A 2+B", "", ""},
        {60, "1-A 2+B", "", ""},
        {79, "1-A 2+B", "", ""},
        {80, "1-A 2+B", "B@60", ""}}},
      {"two audible decks at the start: the lowest number",
       {{0, "1+A 2+B", "", ""}, {20, "1+A 2+B", "A@0", ""}}},
      {"no deck on air forgets the deck chosen last",
       {{0, "2+B", "", ""}, {3, "", "", ""}, {6, "1+A 2+B", "", ""}, {26, "1+A 2+B", "A@6", ""}}},
      {"sandbox freezes everything",
       {{0, "1+A", "", ""},
        {3, "sandbox 1+B", "", ""},
        {30, "sandbox 1+B", "", ""},
        {33, "1+A", "A@0", ""}}},
      {"a rehearsal in sandbox mode is no play, and the track on air stays the last play",
       {{0, "1+A", "", ""},
        {20, "1+A", "A@0", ""},
        {23, "sandbox 1+A 2+B", "", ""},
        {90, "sandbox 2+B", "", ""},
        {93, "1+A", "", ""},
        {200, "1+A", "", ""},
        {203, "1-A 2+B", "", ""},
        {223, "1-A 2+B", "B@203", ""}}},
      {"other upper and lower case is the same track, spelled as last read",
       {{0, "1+A/X", "", ""}, {10, "1+a/x", "", ""}, {20, "1+a/x", "a/x@0", ""}}},
      {"a changed artist makes a new track",
       {{0, "1+A/X", "", ""},
        {10, "1+A/Y", "", ""},
        {29, "1+A/Y", "", ""},
        {30, "1+A/Y", "A/Y@10", ""}}},
      {"a deck without title is never on air", {{0, "1+ 3+C", "", ""}, {20, "1+ 3+C", "C@0", ""}}},
  };

  // Eleven tracks reported one after another: the first leaves the recent list.
  LiveCase eleven{
      "the eleventh report pushes the first out of recent", {}, "T2,T3,T4,T5,T6,T7,T8,T9,T10,T11"};
  // Each track needs two polls, since the first sight of a track never reports it. T2, for
  // example, is first seen at 30 and reported at 50 as "T2@30". T11 is the eleventh entry, one
  // more than the list holds, so T1 is erased.
  for (int i = 0; i < 11; ++i) {
    const std::string title = "T" + std::to_string(i + 1);
    eleven.ticks.push_back({i * 30, "1+" + title, "", ""});
    eleven.ticks.push_back({i * 30 + 20, "1+" + title, title + "@" + std::to_string(i * 30), ""});
  }
  cases.push_back(eleven);

  for (const LiveCase& c : cases) runLiveCase(c);
}

// A play that the history handed on is the last play for live reading too.
TEST(OnAirTest, APlayHandedOnByTheHistoryIsTheLastPlay) {
  using std::chrono::seconds;
  // Two clocks run side by side: `now` becomes the play's time, while `steady` measures the wait.
  // They start from unrelated values, since OnAir only ever subtracts steady readings from each
  // other.
  const text::Time start = text::Time::fromUnix(1767304800);
  text::Time now = start;
  text::Time steady = text::Time::fromUnix(5000);
  OnAir onAir;
  // Polls with deck 1 holding the song for `count` polls 3 s apart; the titles reported.
  auto polls = [&](const std::string& title, int count) {
    DeckSnapshot s;
    s.decks = {deckState{1, true, {title, "A", text::Time{}}}};
    std::string got;
    // Both clocks are captured by reference and move on before each poll, so a later call
    // continues where the last one stopped and a play handed on with `now` carries the time of the
    // latest poll.
    for (int i = 0; i < count; ++i) {
      now = now + seconds(3);
      steady = steady + seconds(3);
      if (std::optional<music::Track> played = onAir.Update(s, now, steady)) {
        got += played->Title + ";";
      }
    }
    return got;
  };

  // Eight polls are the fewest that confirm a track: the first takes it, and the eighth comes 21
  // seconds later. Seven would span only 18.
  EXPECT_EQ(polls("Xtal", 8), "Xtal;");
  onAir.PlayedElsewhere({"Rej", "A", now});
  EXPECT_EQ(describeTitles(onAir.recent()), "Xtal,Rej");
  // The report comes at the eighth poll. The other six find Xtal as the last play and add nothing,
  // so the title stands here once.
  EXPECT_EQ(polls("Xtal", 14), "Xtal;") << "Xtal again, after Rej, is a new play";

  // Named with its remix by the history, as the deck does not: still the song on air.
  onAir.PlayedElsewhere({"Song (Club Mix)", "A", now, "Song"});
  // Fourteen polls span 39 seconds, well past the wait, so an empty result means the track was
  // matched with the last play and not merely still waiting.
  EXPECT_EQ(polls("Song", 14), "");
  EXPECT_EQ(polls("Song (Club Mix)", 14), "") << "nor when the deck names the remix as well";

  // The history catching up on an older play changes nothing.
  onAir.PlayedElsewhere({"Old", "A", start});
  // Old is dated before the last play, so PlayedElsewhere returns without storing it. Xtal stands
  // twice because the list holds plays, not distinct tracks.
  EXPECT_EQ(describeTitles(onAir.recent()), "Xtal,Rej,Xtal,Song (Club Mix)");
  EXPECT_EQ(polls("Song", 14), "");

  // Written in quotes by the history, as the deck does not: still the song on air, and no song
  // to come when it waits on a silent deck.
  onAir.PlayedElsewhere({"\"Heroes\"", "A", now});
  EXPECT_EQ(polls("Heroes", 14), "");
  // The pointer to the deck on air points into this vector, so the vector has to outlive the call
  // below.
  const std::vector<deckState> decks = {deckState{1, true, {"Song", "A", text::Time{}}},
                                        deckState{2, false, {"Heroes", "A", text::Time{}}}};
  // Heroes is loaded on the silent deck, but the recent list already holds it in quotes, so it
  // must not be offered as the next track.
  EXPECT_FALSE(deckUpNext(decks, &decks[0], onAir.unconfirmed(), onAir.recent()));
}

TEST(OnAirTest, RecentHoldsTheTenLatestPlays) {
  using std::chrono::seconds;
  const text::Time start = text::Time::fromUnix(1767304800);
  OnAir onAir;
  // The second poll comes exactly 20 seconds after the first, which is enough because the wait is
  // refused only while it is shorter. One reading serves as both clocks here.
  for (int i = 1; i <= 12; ++i) {
    DeckSnapshot s;
    s.decks = {deckState{1, true, {"T" + std::to_string(i), "", text::Time{}}}};
    const text::Time at = start + seconds(30 * i);
    ASSERT_FALSE(onAir.Update(s, at, at));
    const std::optional<music::Track> played = onAir.Update(s, at + seconds(20), at + seconds(20));
    // This has to stop the test on failure, because the next line reads through the optional.
    ASSERT_TRUE(played);
    EXPECT_EQ(played->PlayedAt, at);
  }
  // Twelve plays went in, so the two oldest, T1 and T2, have left.
  EXPECT_EQ(describeTitles(onAir.recent()), "T3,T4,T5,T6,T7,T8,T9,T10,T11,T12");
  EXPECT_EQ(onAir.recent().back().PlayedAt, start + seconds(30 * 12));
  // Reporting a track also empties the unconfirmed one, so nothing is left waiting.
  EXPECT_TRUE(onAir.unconfirmed().Title.empty());
}

// The waits run on the steady reading: the computer's clock set back an hour, or on a day,
// neither stretches nor cuts the 20 s; the play time stays the time of day when the track went
// on air.
TEST(OnAirTest, TheTimeOfDayMovesNoWait) {
  using std::chrono::seconds;
  // Measured on the time of day, the day's jump would confirm the track at 19 seconds already, and
  // the hour back would still hold it at 20.
  for (const auto jump : {std::chrono::hours(-1), std::chrono::hours(24)}) {
    SCOPED_TRACE(jump.count());
    const text::Time start = text::Time::fromUnix(1767304800);
    const text::Time steady = text::Time::fromUnix(5000);
    OnAir onAir;
    DeckSnapshot s;
    s.decks = {deckState{1, true, {"On", "", text::Time{}}}};
    ASSERT_FALSE(onAir.Update(s, start, steady));
    EXPECT_FALSE(onAir.Update(s, start + jump + seconds(19), steady + seconds(19)));
    const std::optional<music::Track> played =
        onAir.Update(s, start + jump + seconds(20), steady + seconds(20));
    ASSERT_TRUE(played);
    // The start time was stored at the first poll, before the jump, and is not worked out
    // backwards from the confirming one.
    EXPECT_EQ(played->PlayedAt, start);
  }
}

}  // namespace
}  // namespace core
