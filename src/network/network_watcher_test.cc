#include "network/network_watcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/timed_case_test_support.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"

namespace network {
namespace {

TEST(ReadDeckTest, Table) {
  struct Case {
    std::string name;
    FakeDeck deck;
    std::string failing;  // a script that fails, or ""
    int wantDeck;
    bool wantAudible;
    std::string wantTitle, wantArtist;
    bool wantError;
    std::vector<std::string> wantScripts;
  };
  const std::vector<std::string> all = {"deck 2 loaded", "deck 2 is_audible",
                                        "deck 2 get_loaded_song 'title'",
                                        "deck 2 get_loaded_song 'artist'"};
  const Case cases[] = {
      {"audible", {true, true, "'Song'", "Band"}, "", 2, true, "Song", "Band", false, all},
      {"silent", {true, false, "Song", ""}, "", 2, false, "Song", "", false, all},
      {"not loaded", {false, true, "Song", "Band"}, "", 2, false, "", "", false, {"deck 2 loaded"}},
      {"loaded fails",
       {true, true, "Song", "Band"},
       "deck 2 loaded",
       0,
       false,
       "",
       "",
       true,
       {"deck 2 loaded"}},
      {"is_audible fails",
       {true, true, "Song", "Band"},
       "deck 2 is_audible",
       2,
       false,
       "Song",
       "Band",
       false,
       all},
      {"title fails",
       {true, true, "Song", "Band"},
       "deck 2 get_loaded_song 'title'",
       2,
       true,
       "",
       "Band",
       false,
       all},
      {"artist fails",
       {true, true, "Song", "Band"},
       "deck 2 get_loaded_song 'artist'",
       2,
       true,
       "Song",
       "",
       false,
       all},
      {"error title", {true, true, "ERROR: no song", "Band"}, "", 2, true, "", "Band", false, all},
  };
  FakeVirtualDj vdj;
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vdj.reset();
    vdj.setDeck(2, c.deck);
    if (!c.failing.empty()) vdj.failScript(c.failing);
    vdj.takeScripts();
    NetworkWatcher w({vdj.port()}, "", env);
    platform::Result<deckState> got = w.readDeck(2);
    EXPECT_EQ(!got.ok(), c.wantError);
    const deckState read = got.valueOr(deckState{});  // a failure reads as nothing
    EXPECT_EQ(read.deck, c.wantDeck);
    EXPECT_EQ(read.audible, c.wantAudible);
    EXPECT_EQ(read.track.Title, c.wantTitle);
    EXPECT_EQ(read.track.Artist, c.wantArtist);
    EXPECT_TRUE(read.track.PlayedAt.isZero());
    EXPECT_EQ(vdj.takeScripts(), c.wantScripts);
  }
}

TEST(ReadDeckTest, ALoadedFailureCarriesTheQueryError) {
  FakeVirtualDj vdj;
  vdj.failScript("deck 1 loaded", 500, "Internal Server Error");
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  NetworkWatcher w({vdj.port()}, "", env);
  EXPECT_EQ(w.readDeck(1).error().message(), "VirtualDJ said 500 Internal Server Error");
}

// The queries of one tick (Available, then Poll), in the order VirtualDJ must see them.
TEST(PollTest, QueryOrder) {
  auto deck = [](int n) {
    const std::string p = "deck " + std::to_string(n) + " ";
    return std::vector<std::string>{p + "loaded", p + "is_audible", p + "get_loaded_song 'title'",
                                    p + "get_loaded_song 'artist'"};
  };
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  auto automix = [](int positions, bool endsEmpty) {
    std::vector<std::string> out = {"automix"};
    for (int i = 1; i <= positions; ++i) {
      const std::string suffix = i == 1 ? "" : " " + std::to_string(i);
      out.push_back("get_automix_song 'title'" + suffix);
      out.push_back("get_automix_song 'artist'" + suffix);
    }
    if (endsEmpty) {
      out.push_back("get_automix_song 'title'" +
                    (positions == 0 ? "" : " " + std::to_string(positions + 1)));
    }
    return out;
  };
  const std::vector<std::string> head = {"get_clock", "sandbox"};
  struct Case {
    std::string name;
    std::string scene;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"everything loaded, automix with more than five songs", "1+A 2-B 3-C 4-D auto:E,F,G,H,I,J",
       join({head, deck(1), deck(2), deck(3), deck(4), automix(5, false)})},
      {"sandbox on", "1+A auto:E sandbox", head},
      {"sandbox failing", "1+A sandbox!", head},
      {"nothing loaded, automix off", "",
       join({head,
             {"deck 1 loaded", "deck 2 loaded", "deck 3 loaded", "deck 4 loaded", "automix"}})},
      {"deck 1 failing", "1! 2+B auto:E", join({head, {"deck 1 loaded"}})},
      {"deck 2 failing", "1+A 2! auto:E", join({head, deck(1), {"deck 2 loaded"}})},
      {"deck 3 failing: deck 4 is not asked", "1+A 2+B 3! 4+D",
       join({head, deck(1), deck(2), {"deck 3 loaded"}, {"automix"}})},
      {"automix with an empty third title", "1+A auto:E,F,,H",
       join(
           {head, deck(1), {"deck 2 loaded", "deck 3 loaded", "deck 4 loaded"}, automix(2, true)})},
      {"automix naming no song", "auto:",
       join({head,
             {"deck 1 loaded", "deck 2 loaded", "deck 3 loaded", "deck 4 loaded"},
             automix(0, true)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVirtualDj vdj;
    platform::FakeClock clock;
    testing_support::FakeEnv env{clock};
    NetworkWatcher w({vdj.port()}, "", env);
    applyScene(vdj, c.scene);
    ASSERT_TRUE(w.Available());
    w.Poll();
    const std::vector<std::string> got = vdj.takeScripts();
    EXPECT_EQ(got, c.want);
    EXPECT_LE(got.size(), 29u);
  }
}

TEST(PollTest, OnAirDetection) {
  std::vector<TimedCase> cases = {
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
      {"a pause does not restart the 20 s",
       {{0, "1+A", "", ""},
        {6, "1-A", "", ""},
        {9, "", "", ""},
        {12, "down", "unavailable", ""},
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
      {"two audible decks at the start: the lowest number",
       {{0, "1+A 2+B", "", ""}, {20, "1+A 2+B", "A@0", ""}}},
      {"no deck on air forgets the deck chosen last",
       {{0, "2+B", "", ""}, {3, "", "", ""}, {6, "1+A 2+B", "", ""}, {26, "1+A 2+B", "A@6", ""}}},
      {"sandbox freezes everything",
       {{0, "1+A", "", ""},
        {3, "sandbox 1+B", "", ""},
        {30, "sandbox 1+B", "", ""},
        {33, "1+A", "A@0", ""}}},
      {"failed queries of sandbox, deck 1 and deck 2 change nothing",
       {{0, "1+A", "", ""},
        {5, "sandbox! 1+B", "error", ""},
        {10, "1! 2+B", "error", ""},
        {15, "1+B 2!", "error", ""},
        {20, "1+A", "A@0", ""}}},
      {"deck 3 failing: decks 1 and 2 are used, deck 4 is not",
       {{0, "2+B 3! 4+D", "", ""},
        {20, "2+B 3! 4+D", "B@0", ""},
        {23, "3! 4+D", "", ""},
        {43, "3! 4+D", "", ""},
        {46, "4+D", "", ""},
        {66, "4+D", "D@46", ""}}},
      {"other upper and lower case is the same track, spelled as last read",
       {{0, "1+A/X", "", ""}, {10, "1+a/x", "", ""}, {20, "1+a/x", "a/x@0", ""}}},
      {"a changed artist makes a new track",
       {{0, "1+A/X", "", ""},
        {10, "1+A/Y", "", ""},
        {29, "1+A/Y", "", ""},
        {30, "1+A/Y", "A/Y@10", ""}}},
      {"a deck without title, or with an error for title, is never on air",
       {{0, "1+ 2+ERROR 3+C", "", ""}, {20, "1+ 2+error:-2147024891 3+C", "C@0", ""}}},
  };

  // Eleven tracks reported one after another: the first leaves the recent list.
  TimedCase eleven{
      "the eleventh report pushes the first out of recent", {}, "T2,T3,T4,T5,T6,T7,T8,T9,T10,T11"};
  for (int i = 0; i < 11; ++i) {
    const std::string title = "T" + std::to_string(i + 1);
    eleven.ticks.push_back({i * 30, "1+" + title, "", ""});
    eleven.ticks.push_back({i * 30 + 20, "1+" + title, title + "@" + std::to_string(i * 30), ""});
  }
  cases.push_back(eleven);

  for (const TimedCase& c : cases) runTimedCase(c);
}

TEST(PollTest, RecentHoldsTheTenLatestReportsAndLastSentTheNewest) {
  FakeVirtualDj vdj;
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  NetworkWatcher w({vdj.port()}, "", env);
  for (int i = 1; i <= 12; ++i) {
    vdj.setDeck(1, FakeDeck{true, true, "T" + std::to_string(i), ""});
    ASSERT_FALSE(w.Poll().value());
    clock.Advance(std::chrono::seconds(20));
    ASSERT_TRUE(w.Poll().value());
  }
  ASSERT_EQ(w.recent().size(), 10u);
  EXPECT_EQ(w.recent().front().Title, "T3");
  EXPECT_EQ(w.recent().back().Title, "T12");
  EXPECT_EQ(w.lastSent().Title, "T12");
  EXPECT_EQ(w.lastSent().PlayedAt, w.recent().back().PlayedAt);
  EXPECT_TRUE(w.unconfirmed().Title.empty());
}

// A play that the history handed on is the last play for live reading too.
TEST(PollTest, APlayHandedOnByTheHistoryIsTheLastPlay) {
  using std::chrono::seconds;
  FakeVirtualDj vdj;
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  const text::Time start = clock.Now();
  NetworkWatcher w({vdj.port()}, "", env);
  // Polls with the deck holding the song for `count` ticks 3 s apart; the titles reported.
  auto polls = [&](const std::string& title, int count) {
    vdj.setDeck(1, FakeDeck{true, true, title, "A"});
    std::string got;
    for (int i = 0; i < count; ++i) {
      clock.Advance(seconds(3));
      platform::Result<music::TrackList> r = w.Poll();
      if (r.value()) got += r.value()->front().Title + ";";
    }
    return got;
  };

  EXPECT_EQ(polls("Xtal", 8), "Xtal;");
  w.PlayedElsewhere({"Rej", "A", clock.Now()});
  EXPECT_EQ(w.lastSent().Title, "Rej");
  EXPECT_EQ(w.recent().back().Title, "Rej");
  EXPECT_EQ(polls("Xtal", 14), "Xtal;") << "Xtal again, after Rej, is a new play";

  // Named with its remix by the history, as the deck does not: still the song on air.
  w.PlayedElsewhere({"Song (Club Mix)", "A", clock.Now(), "Song"});
  EXPECT_EQ(polls("Song", 14), "");

  // The history catching up on an older play changes nothing.
  w.PlayedElsewhere({"Old", "A", start});
  EXPECT_EQ(w.lastSent().Title, "Song");
  EXPECT_EQ(polls("Song", 14), "");
}

// The waits run on the steady clock: the computer's clock set back an hour (or on a day)
// neither stretches nor cuts the 20 s on air or the up-next wait; the play time stays the time
// of day when the track went on air.
TEST(PollTest, SettingTheComputersClockMovesNoWait) {
  for (const auto jump : {std::chrono::hours(-1), std::chrono::hours(24)}) {
    SCOPED_TRACE(jump.count());
    FakeVirtualDj vdj;
    platform::FakeClock clock;
    testing_support::FakeEnv env{clock};
    NetworkWatcher w({vdj.port()}, "", env);
    vdj.setDeck(1, FakeDeck{true, true, "On", ""});
    vdj.setDeck(2, FakeDeck{true, false, "Next", ""});
    ASSERT_FALSE(w.Poll().value());
    const text::Time onAir = clock.Now();
    clock.SetTimeOfDay(clock.Now() + jump);
    clock.Advance(std::chrono::seconds(19));
    EXPECT_FALSE(w.Poll().value());
    EXPECT_FALSE(w.TakeUpNext());
    clock.Advance(std::chrono::seconds(1));
    const platform::Result<music::TrackList> got = w.Poll();
    ASSERT_TRUE(got.value());
    ASSERT_EQ(got.value()->size(), 1u);
    EXPECT_EQ((*got.value())[0].PlayedAt, onAir);
    clock.Advance(std::chrono::seconds(40));
    w.Poll();
    const music::TrackList next = w.TakeUpNext();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->front().Title, "Next");
  }
}

}  // namespace
}  // namespace network
