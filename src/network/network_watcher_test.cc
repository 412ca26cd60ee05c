#include "network/network_watcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/timed_case_test_support.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"

namespace network {
namespace {

// One deck's queries, and what its answers make of it: polled at 0, 20 and 60 s, deck 2 alone
// loaded, it is on air (reported at 20 s), next (due at 60 s), or neither.
TEST(ReadDeckTest, Table) {
  struct Case {
    std::string name;
    FakeDeck deck;
    std::string failing;  // a script that fails, or ""
    std::string wantError;
    std::string wantOnAir, wantNext;  // "title/artist", or "" for none
    std::vector<std::string> wantScripts;
  };
  // A loaded deck is asked all four, even when one of the later three fails; a deck that is not
  // loaded, or whose "loaded" fails, is asked only the first.
  const std::vector<std::string> all = {"deck 2 loaded", "deck 2 is_audible",
                                        "deck 2 get_loaded_song 'title'",
                                        "deck 2 get_loaded_song 'artist'"};
  // failScript called without a status answers 503; the watcher puts "VirtualDJ said " before the
  // reply's status text.
  const std::string failed = "VirtualDJ said 503 Service Unavailable";
  // Only a failed "loaded" makes the poll an error. A failed is_audible counts as silent, so the
  // song comes up as next; a failed title, or one that reads "ERROR: ...", leaves no track; a
  // failed artist leaves the track with an empty artist. The quotes around the first case's title
  // must be gone from the result.
  const Case cases[] = {
      {"audible", {true, true, "'Song'", "Band"}, "", "", "Song/Band", "", all},
      {"silent", {true, false, "Song", ""}, "", "", "", "Song/", all},
      {"not loaded", {false, true, "Song", "Band"}, "", "", "", "", {"deck 2 loaded"}},
      {"loaded fails",
       {true, true, "Song", "Band"},
       "deck 2 loaded",
       failed,
       "",
       "",
       {"deck 2 loaded"}},
      {"is_audible fails",
       {true, true, "Song", "Band"},
       "deck 2 is_audible",
       "",
       "",
       "Song/Band",
       all},
      {"title fails",
       {true, true, "Song", "Band"},
       "deck 2 get_loaded_song 'title'",
       "",
       "",
       "",
       all},
      {"artist fails",
       {true, true, "Song", "Band"},
       "deck 2 get_loaded_song 'artist'",
       "",
       "Song/",
       "",
       all},
      {"error title", {true, true, "ERROR: no song", "Band"}, "", "", "", "", all},
  };
  // A tick also asks for the clock, the sandbox, the other decks and automix, so only deck 2's
  // queries are kept. rfind from position 0 is a prefix test.
  auto deck2 = [](const std::vector<std::string>& scripts) {
    std::vector<std::string> out;
    for (const std::string& s : scripts) {
      if (s.rfind("deck 2 ", 0) == 0) out.push_back(s);
    }
    return out;
  };
  // An empty artist still leaves the slash, so "Song/" differs from "", which means no track.
  auto named = [](const music::Track& t) { return t.Title + "/" + t.Artist; };
  FakeVirtualDj vdj;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FakeClock clock;
    testing_support::FakeEnv env{clock};
    vdj.reset();
    vdj.setDeck(2, c.deck);
    if (!c.failing.empty()) vdj.failScript(c.failing);
    NetworkWatcher w({vdj.port()}, "", env);
    vdj.takeScripts();
    // Both add up over the three polls, so a track handed out twice would show as
    // "Song/BandSong/Band" and fail the case.
    std::string onAir, next;
    int last = 0;
    for (const int at : {0, 20, 60}) {
      clock.Advance(std::chrono::seconds(at - last));
      last = at;
      ASSERT_TRUE(w.Available());
      const platform::Result<std::optional<music::Track>> polled = w.Poll();
      // Compared ahead of the error check below, so the case whose poll fails has its queries
      // checked too.
      if (at == 0) {
        EXPECT_EQ(deck2(vdj.takeScripts()), c.wantScripts);
      }
      // The script goes on failing, so all three polls must give the error; a poll that went well
      // has an empty message.
      EXPECT_EQ(polled.error().message(), c.wantError);
      if (!polled.ok()) continue;
      if (polled.value()) onAir += named(*polled.value());
      if (const music::TrackList list = w.TakeUpNext(); list && !list->empty()) {
        next += named(list->front());
      }
    }
    EXPECT_EQ(onAir, c.wantOnAir);
    EXPECT_EQ(next, c.wantNext);
  }
}

// A failed "loaded" is the poll's error, with the status VirtualDJ gave.
TEST(ReadDeckTest, ALoadedFailureCarriesTheQueryError) {
  FakeVirtualDj vdj;
  // A status other than the table's 503 shows that the message takes its text from the reply.
  vdj.failScript("deck 1 loaded", 500, "Internal Server Error");
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  NetworkWatcher w({vdj.port()}, "", env);
  ASSERT_TRUE(w.Available());
  EXPECT_EQ(w.Poll().error().message(), "VirtualDJ said 500 Internal Server Error");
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
  // `positions` counts the songs that have a title; the first is asked for without a number.
  // `endsEmpty` adds the title query whose empty answer ends the list, with no artist query after
  // it: automix(2, true) ends with "get_automix_song 'title' 3".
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
  // Available asks get_clock, and sandbox is the first query of Poll. A sandbox that is on, or
  // whose query fails, ends the tick there.
  const std::vector<std::string> head = {"get_clock", "sandbox"};
  struct Case {
    std::string name;
    std::string scene;
    std::vector<std::string> want;
  };
  // A failed "loaded" on deck 1 or 2 ends the poll before automix is asked; on deck 3 it skips
  // only deck 4.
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
      {"deck 3 failing: deck 4 is not queried", "1+A 2+B 3! 4+D",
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
    // The result is dropped because some scenes make the poll fail, and only the queries count
    // here.
    w.Poll();
    const std::vector<std::string> got = vdj.takeScripts();
    EXPECT_EQ(got, c.want);
    // The first case reaches this bound: 2 head queries, 4 decks with 4 each, and automix with its
    // own query plus 5 titles and 5 artists, so 2 + 16 + 11 = 29.
    EXPECT_LE(got.size(), 29u);
  }
}

// What the watcher reads and what failures do, through the rules that take its snapshots (the
// rules themselves have their tables in the core).
TEST(PollTest, ReadsTheDecksAndAutomixIntoTheRules) {
  // A tick holds its second, the scene, what Poll gives and what TakeUpNext gives; "A@0" is track
  // A, on air since second 0. An interruption must not restart a wait: with "down" at 12 s, A is
  // still reported at 20 s. A deck that is not read starts no wait either: D plays behind the
  // failing deck 3 from the start but is first read at 46 s, so it is reported at 66 s as "D@46".
  // Automix lists wait 10 s, a track found on the decks 60 s.
  const std::vector<LiveCase> cases = {
      {"failed queries of sandbox, deck 1 and deck 2 change nothing",
       {{0, "1+A", "", ""},
        {5, "sandbox! 1+B", "error", ""},
        {10, "1! 2+B", "error", ""},
        {15, "1+B 2!", "error", ""},
        {20, "1+A", "A@0", ""}}},
      {"a silent Network Control changes nothing",
       {{0, "1+A", "", ""}, {12, "down", "unavailable", ""}, {20, "1+A", "A@0", ""}}},
      {"deck 3 failing: decks 1 and 2 are used, deck 4 is not",
       {{0, "2+B 3! 4+D", "", ""},
        {20, "2+B 3! 4+D", "B@0", ""},
        {23, "3! 4+D", "", ""},
        {43, "3! 4+D", "", ""},
        {46, "4+D", "", ""},
        {66, "4+D", "D@46", ""}}},
      {"a deck without title, or with an error for title, is never on air",
       {{0, "1+ 2+ERROR 3+C", "", ""}, {20, "1+ 2+error:-2147024891 3+C", "C@0", ""}}},
      {"sandbox freezes everything",
       {{0, "1+A auto:N", "", ""},
        {3, "sandbox 1+B", "", ""},
        {30, "sandbox 1+B", "", ""},
        {33, "1+A auto:N", "A@0", "N"}}},
      {"sandbox and failed polls leave the up-next state alone",
       {{0, "auto:A", "", ""},
        {4, "sandbox auto:B", "", ""},
        {7, "1! auto:B", "error", ""},
        {10, "auto:A", "", "A"}}},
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
  };
  for (const LiveCase& c : cases) runTimedCase(c);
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
    // The first poll starts both waits, 20 s for deck 1 and 60 s for deck 2, and reports nothing
    // yet.
    ASSERT_FALSE(w.Poll().value());
    // Taken before the jump: PlayedAt must keep this time even though the time of day has changed
    // by the time the track is reported.
    const text::Time onAir = clock.Now();
    clock.SetTimeOfDay(clock.Now() + jump);
    // One second short of the 20 s, so a wait cut by the jump would show here.
    clock.Advance(std::chrono::seconds(19));
    EXPECT_FALSE(w.Poll().value());
    EXPECT_FALSE(w.TakeUpNext());
    clock.Advance(std::chrono::seconds(1));
    const platform::Result<std::optional<music::Track>> got = w.Poll();
    ASSERT_TRUE(got.value());
    EXPECT_EQ(got.value()->PlayedAt, onAir);
    // 19 + 1 + 40 = 60 s since the first poll, when the silent deck's track is due.
    clock.Advance(std::chrono::seconds(40));
    w.Poll();
    const music::TrackList next = w.TakeUpNext();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->front().Title, "Next");
  }
}

}  // namespace
}  // namespace network
