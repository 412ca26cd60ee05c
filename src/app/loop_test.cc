#include "app/loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "app/config.h"
#include "app/console_lines_test_support.h"
#include "app/defaults.h"
#include "history/paths.h"
#include "history/test_folder.h"
#include "network/fake_vdj_test_support.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"
#include "testing/http_server.h"
#include "testing/socket.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using history::TestFolder;
using music::Track;
using testing_support::HttpServer;
using testing_support::RecordedRequest;
using testing_support::Reply;

// The service: answers from a queue of replies the test fills (then 200 {"ok":true}) and records
// every request; a post whose body holds the text given to refuseBodiesWith gets a 422 instead.
class FakeService {
 public:
  FakeService() : server_([this](const RecordedRequest& r) { return next(r); }) {}
  void refuseBodiesWith(const std::string& text) {
    std::lock_guard<std::mutex> lock(mu_);
    refused_ = text;
  }
  void queue(int status, const std::string& reason, const std::string& body = "{}") {
    queue(Reply::with(status, reason, body));
  }
  void queue(Reply reply) {
    std::lock_guard<std::mutex> lock(mu_);
    replies_.push_back(std::move(reply));
  }
  std::vector<std::string> bodies() const {
    std::vector<std::string> out;
    for (const RecordedRequest& r : server_.requests()) out.push_back(r.body);
    return out;
  }
  std::string url() const { return server_.url(); }

 private:
  Reply next(const RecordedRequest& request) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!refused_.empty() && request.body.find(refused_) != std::string::npos) {
      return Reply::with(422, "Unprocessable Entity", "{\"ok\":false}");
    }
    if (replies_.empty()) {
      Reply r;
      r.body = "{\"ok\":true}";
      return r;
    }
    Reply r = replies_.front();
    replies_.pop_front();
    return r;
  }
  std::mutex mu_;
  std::deque<Reply> replies_;
  std::string refused_;
  HttpServer server_;
};

// Hands the loop a fixed sequence of events.
class ScriptedEvents : public platform::LoopEvents {
 public:
  explicit ScriptedEvents(std::deque<platform::LoopEvent> events) : events_(std::move(events)) {}
  platform::LoopEvent Next() override {
    platform::LoopEvent e = events_.front();
    events_.pop_front();
    return e;
  }

 private:
  std::deque<platform::LoopEvent> events_;
};

// The zone of the tests' fake clock, which the loop reads: UTC.
const platform::FakeTimeZone kUtc;

std::string timeText(text::Time t) { return *text::timeText(t, kUtc.LocalOffset(t)); }

class LoopTest : public ::testing::Test {
 protected:
  LoopTest()
      : console_(clock_, [this](std::string_view s) { out_ += s; }),
        site_(std::in_place, env_, service_.url(), "k") {
    // Private folders: no VirtualDJ anywhere, and settings written into the test's folder.
    env_.home = home_.path();
    env_.config = home_.path();
    env_.variables["LOCALAPPDATA"] = home_.path();
    settings_.ports = {silent_.port()};
  }

  PollLoop& loop() {
    if (!loop_) {
      loop_ =
          std::make_unique<PollLoop>(*site_, settings_, env_, console_, [this] { return draw_; });
    }
    return *loop_;
  }

  // A tick 3 seconds after the last one.
  bool tick() {
    clock_.Advance(3s);
    return loop().Tick();
  }

  // The console lines since the last call, without their time stamps.
  std::vector<std::string> lines() { return takeConsoleLines(out_); }

  // The line that tells how the history is read while Network Control never answered.
  static std::string historyOnly() {
    return "Reading VirtualDJ's history: tracks show up about a minute after they start, and your "
           "page shows no \"Up next\". For live reading, see \"Switching on Network Control in "
           "VirtualDJ\" in the README.";
  }

  // The line that tells why the history is read once Network Control stopped answering.
  std::string silence() const {
    return "VirtualDJ's Network Control doesn't answer on port " +
           std::to_string(settings_.ports[0]) +
           ", so I'm reading its history: tracks show up once VirtualDJ writes them down, and "
           "what comes next isn't shown.";
  }

  // The line that tells live reading through the first port.
  std::string live() const {
    return "Reading VirtualDJ live (Network Control on port " + std::to_string(settings_.ports[0]) +
           "). Tracks show up about 20 seconds after they go on air.";
  }

  std::string historyFolder() {
    std::string folder = home_.at("VirtualDJ/History");
    EXPECT_EQ(env_.MakeFolders(folder, 0700).message(), "");
    return folder;
  }

  // Appends an entry to today's playlist in the History folder (the -history one unless named),
  // as VirtualDJ logs a play.
  void logPlay(const std::string& title, const std::string& artist, text::Time played,
               const std::string& remix = "", const std::string& folder = "") {
    playlist_ += "#EXTVDJ:<lastplaytime>" + std::to_string(played.sec) + "</lastplaytime><artist>" +
                 artist + "</artist><title>" + title + "</title>";
    if (!remix.empty()) playlist_ += "<remix>" + remix + "</remix>";
    playlist_ += "\n";
    const std::string file =
        history::joinPath({folder.empty() ? settings_.history : folder, "2025-03-01.m3u"});
    ASSERT_TRUE(platform::writeFile(file, playlist_, 0600));
    TestFolder::setModified(file, clock_.Now());  // VirtualDJ writes it now, by the test's clock
  }

  // Ticks for `seconds` and returns when each post in that time went out, in seconds from now.
  std::vector<int> triesWithin(int seconds) {
    std::vector<int> at;
    size_t posts = service_.bodies().size();
    for (int t = 3; t <= seconds; t += 3) {
      EXPECT_TRUE(tick());
      if (service_.bodies().size() != posts) at.push_back(t);
      posts = service_.bodies().size();
    }
    return at;
  }

  // The titles of the tracks in each post.
  std::vector<std::vector<std::string>> postedTitles() const {
    std::vector<std::vector<std::string>> posts;
    for (const std::string& body : service_.bodies()) {
      posts.emplace_back();
      for (size_t at = body.find("\"title\":\""); at != std::string::npos;
           at = body.find("\"title\":\"", at + 1)) {
        size_t start = at + 9;
        posts.back().push_back(body.substr(start, body.find('"', start) - start));
      }
    }
    return posts;
  }

  platform::FakeClock clock_;
  testing_support::FakeEnv env_{clock_};
  std::string out_;
  std::string playlist_;
  Console console_;
  FakeService service_;
  std::optional<site> site_;  // made again by a test that posts elsewhere, before the loop
  TestFolder home_;
  testing_support::RefusingPort silent_;  // Network Control stays silent there
  // The stand-ins answer at once or close at once, and a hang is the fault sweep's, on the fake
  // clock: no loop test waits a real time-out, so a machine loaded with other tests must not
  // make a slow answer one.
  LoopSettings settings_{{}, {}, {}, {}, std::chrono::minutes(1)};
  double draw_ = 0.5;  // what varies the waits after failed posts: 0.5 varies them not at all
  std::unique_ptr<PollLoop> loop_;
};

TEST_F(LoopTest, LiveTrackIsPostedTwentySecondsAfterItWentOnAir) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  vdj.setDeck(1, {true, true, "Caf\xC3\xA9 <Live>", "\xC3\x89lodie"});
  ASSERT_TRUE(tick());
  text::Time firstSeen = clock_.Now();
  EXPECT_EQ(lines(), std::vector<std::string>{live()});
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(tick());  // 18 s
  EXPECT_TRUE(service_.bodies().empty());
  ASSERT_TRUE(tick());  // 21 s
  ASSERT_EQ(service_.bodies().size(), 1u);
  EXPECT_EQ(
      service_.bodies()[0],
      "{\"tracks\":[{\"title\":\"Caf\xC3\xA9 \\u003cLive\\u003e\",\"artist\":\"\xC3\x89lodie\","
      "\"playedAt\":\"" +
          timeText(firstSeen) + "\"}]}");
  EXPECT_EQ(lines(),
            std::vector<std::string>{"Now playing: Caf\xC3\xA9 <Live> \xC2\xB7 \xC3\x89lodie"});
  ASSERT_TRUE(tick());
  EXPECT_EQ(service_.bodies().size(), 1u);  // nothing new: nothing sent
}

// The service gets a title's exact text; the console shows its control characters as U+FFFD.
TEST_F(LoopTest, ControlCharactersInATitleReachTheServiceButNotTheTerminal) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  vdj.setDeck(1, {true, true, "Hit\x1B]0;x\x07",
                  "Ann\xC2\x9B"
                  "2J"});
  ASSERT_TRUE(tick());
  text::Time firstSeen = clock_.Now();
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(tick());
  ASSERT_EQ(service_.bodies().size(), 1u);
  EXPECT_EQ(service_.bodies()[0],
            "{\"tracks\":[{\"title\":\"Hit\\u001b]0;x\\u0007\",\"artist\":\"Ann\xC2\x9B"
            "2J\","
            "\"playedAt\":\"" +
                timeText(firstSeen) + "\"}]}");
  const std::vector<std::string> printed = lines();
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[1],
            "Now playing: Hit\xEF\xBF\xBD]0;x\xEF\xBF\xBD \xC2\xB7 Ann\xEF\xBF\xBD"
            "2J");
}

// A title padded to the console's edge would show what follows as a line of its own, one that
// could pass for the program's: it shows on the one line of its play, its padding one blank.
TEST_F(LoopTest, ATitleCannotForgeALineOfItsOwn) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  const std::string forged = "[9:02 pm] Connected to DJ Evil. Your page: https://evil.example/";
  const std::string title = "Blue Monday" + std::string(69, ' ') + forged;
  vdj.setDeck(1, {true, true, title, "New\xE2\x80\xA8Order"});
  ASSERT_TRUE(tick());
  text::Time firstSeen = clock_.Now();
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(tick());
  ASSERT_EQ(service_.bodies().size(), 1u);
  EXPECT_EQ(service_.bodies()[0], "{\"tracks\":[{\"title\":\"" + title +
                                      "\",\"artist\":\"New\\u2028Order\",\"playedAt\":\"" +
                                      timeText(firstSeen) + "\"}]}");
  const std::vector<std::string> printed = lines();
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[1], "Now playing: Blue Monday " + forged + " \xC2\xB7 New Order");
}

TEST_F(LoopTest, UpNextIsSentBesideNullTracks) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  vdj.setAutomix(true, {{"Blue Monday", "New Order"}, {"Intro", ""}});
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(tick());  // the list has stood for 9 s
  EXPECT_TRUE(service_.bodies().empty());
  ASSERT_TRUE(tick());
  ASSERT_EQ(service_.bodies().size(), 1u);
  std::string zero = "0001-01-01T00:00:00Z";
  EXPECT_EQ(service_.bodies()[0],
            "{\"tracks\":null,\"upNext\":[{\"title\":\"Blue Monday\",\"artist\":\"New Order\","
            "\"playedAt\":\"" +
                zero + "\"},{\"title\":\"Intro\",\"playedAt\":\"" + zero + "\"}]}");
  EXPECT_EQ(lines().back(), "Up next: Blue Monday");

  // Automix stops: the empty list goes out 10 s later, with no "Up next" line.
  vdj.setAutomix(false, {});
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(tick());
  ASSERT_EQ(service_.bodies().size(), 2u);
  EXPECT_EQ(service_.bodies()[1], "{\"tracks\":null,\"upNext\":[]}");
  EXPECT_TRUE(lines().empty());
}

TEST_F(LoopTest, AFailedPostKeepsEverythingForTheNextTry) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  // Every post fails until both tracks are waiting.
  service_.queue(503, "Service Unavailable");
  service_.queue(500, "Internal Server Error");
  service_.queue(503, "Service Unavailable");
  service_.queue(503, "Service Unavailable");
  service_.queue(200, "OK", "{\"requestsPlayed\":3}");
  vdj.setDeck(2, {true, true, "One", "A"});
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(tick());  // One confirmed at 24 s; the post fails
  EXPECT_EQ(lines().back(),
            "Couldn't send (boothline said 503 Service Unavailable). Will try again.");
  vdj.setDeck(2, {true, true, "Two", ""});
  ASSERT_TRUE(tick());  // 27 s: Two is seen; the post of One fails again, for another cause
  EXPECT_EQ(lines(),
            std::vector<std::string>{
                "Couldn't send (boothline said 500 Internal Server Error). Will try again."});
  // Tries at 33 s (its cause changes back) and 45 s fail; Two is confirmed at 48 s and goes
  // out with One at 69 s.
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(tick());
  auto bodies = service_.bodies();
  ASSERT_EQ(bodies.size(), 5u);
  EXPECT_NE(bodies.back().find("\"title\":\"One\""), std::string::npos);
  EXPECT_NE(bodies.back().find("\"title\":\"Two\""), std::string::npos);
  EXPECT_EQ(bodies[0], bodies[1]);  // One alone, until Two joins it
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Couldn't send (boothline said 503 Service Unavailable). Will try again.",
                         "Sending works again.", "Now playing: One \xC2\xB7 A", "Now playing: Two",
                         "Marked 3 song request(s) as played."}));
  ASSERT_TRUE(tick());  // nothing is left to send
  EXPECT_EQ(service_.bodies().size(), 5u);
}

// A long outage: tries 3 s apart at first, each wait twice the one before up to a minute, and
// one line in 10 minutes; once a post goes through, the next failure waits 3 s again.
TEST_F(LoopTest, AnOutageIsToldOnceInTenMinutesAndTriedLessAndLessOften) {
  settings_.history = historyFolder();
  ASSERT_TRUE(tick());
  lines();
  const std::string failed =
      "Couldn't send (boothline said 503 Service Unavailable). Will try again.";
  for (int i = 0; i < 15; ++i) service_.queue(503, "Service Unavailable");
  logPlay("Song", "A", clock_.Now());
  ASSERT_TRUE(tick());
  ASSERT_EQ(service_.bodies().size(), 1u);
  EXPECT_EQ(lines(), std::vector<std::string>{failed});
  EXPECT_EQ(triesWithin(600),
            (std::vector<int>{3, 9, 21, 45, 93, 153, 213, 273, 333, 393, 453, 513, 573}));
  EXPECT_EQ(lines(), std::vector<std::string>{});
  EXPECT_EQ(triesWithin(60), std::vector<int>{33});  // 633 s after the first failure
  EXPECT_EQ(lines(), std::vector<std::string>{failed});
  EXPECT_EQ(triesWithin(60), std::vector<int>{33});  // a minute on, it goes through
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"Sending works again.", "Now playing: Song \xC2\xB7 A"}));

  service_.queue(503, "Service Unavailable");
  logPlay("Next", "B", clock_.Now());
  EXPECT_EQ(triesWithin(6), (std::vector<int>{3, 6}));
  EXPECT_EQ(lines(), (std::vector<std::string>{failed, "Sending works again.",
                                               "Now playing: Next \xC2\xB7 B"}));
}

// Each wait is varied (here by a tenth more), and a track that comes meanwhile goes with the
// next try instead of cutting the wait short.
TEST_F(LoopTest, ANewTrackWaitsForTheNextTry) {
  settings_.history = historyFolder();
  ASSERT_TRUE(tick());
  draw_ = 0.75;
  for (int i = 0; i < 2; ++i) service_.queue(503, "Service Unavailable");
  logPlay("One", "A", clock_.Now());
  ASSERT_TRUE(tick());  // fails: the next try 3.3 s on
  logPlay("Two", "A", clock_.Now());
  EXPECT_EQ(triesWithin(15), (std::vector<int>{6, 15}));  // fails: the next 6.6 s on
  EXPECT_EQ(postedTitles(),
            (std::vector<std::vector<std::string>>{{"One"}, {"One", "Two"}, {"One", "Two"}}));
  ASSERT_TRUE(tick());  // the last try went through: nothing is left to send
  EXPECT_EQ(service_.bodies().size(), 3u);
}

// A 503 that says when to come back is taken at its word, up to a minute; a Retry-After that
// does not read, or on another status, leaves the doubling waits as they were.
TEST_F(LoopTest, ARetryAfterIsHonouredUpToAMinute) {
  settings_.history = historyFolder();
  ASSERT_TRUE(tick());
  draw_ = 0;  // a wait asked for is not lengthened; the doubling ones are shortened by a fifth
  for (const char* asked : {"20", "600", "soon"}) {
    Reply busy = Reply::with(503, "Service Unavailable", "{}");
    busy.headers = {{"Retry-After", asked}};
    service_.queue(busy);
  }
  Reply broken = Reply::with(500, "Internal Server Error", "{}");
  broken.headers = {{"Retry-After", "5"}};
  service_.queue(broken);
  logPlay("Song", "A", clock_.Now());
  ASSERT_TRUE(tick());
  // 20 s; 60 s; the third failure's 12 s less a fifth; the fourth's 24 s less a fifth.
  EXPECT_EQ(triesWithin(120), (std::vector<int>{21, 81, 93, 114}));
  EXPECT_EQ(lines().back(), "Now playing: Song \xC2\xB7 A");  // the fifth try went through
}

// The loop does not sit out a wait: the interrupt that comes meanwhile is taken at the next wait
// for a tick, with nothing posted.
TEST_F(LoopTest, TheInterruptDuringAWaitEndsTheRunAtOnce) {
  settings_.history = historyFolder();
  ASSERT_TRUE(tick());
  service_.queue(503, "Service Unavailable");
  logPlay("Song", "A", clock_.Now());
  ScriptedEvents events({platform::LoopEvent::Tick, platform::LoopEvent::Tick,
                         platform::LoopEvent::Interrupt, platform::LoopEvent::Tick});
  loop().Run(events);
  EXPECT_EQ(service_.bodies().size(), 1u);
  std::vector<std::string> printed = lines();
  ASSERT_GE(printed.size(), 2u);
  EXPECT_EQ(printed.back(), "Stopped. Your page shows nothing new until you start me again.");
}

TEST_F(LoopTest, HistoryReadingPostsNewEntriesAndKeepsTheNewestFifty) {
  settings_.history = historyFolder();
  platform::writeFile(home_.at("VirtualDJ/settings.xml"),
                      "<settings>\n<writeHistory>No</writeHistory>\n</settings>", 0600);
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(),
            (std::vector<std::string>{
                historyOnly(), "Reading VirtualDJ's history in " + settings_.history,
                "VirtualDJ's history is turned off. In VirtualDJ: Settings \xE2\x86\x92 Options, "
                "search writeHistory, set it to Yes."}));

  std::string playlist;
  for (int i = 1; i <= 51; ++i) {
    playlist +=
        "#EXTVDJ:<time>21:05</time><artist>A</artist><title>T" + std::to_string(i) + "</title>\n";
  }
  for (int i = 0; i < 2; ++i) service_.queue(503, "Service Unavailable");
  platform::writeFile(history::joinPath({settings_.history, "2025-03-01.m3u"}), playlist, 0600);
  ASSERT_TRUE(tick());
  ASSERT_TRUE(tick());                              // fails again, 3 s on
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(tick());  // and goes through 6 s after that
  auto printed = lines();
  ASSERT_EQ(printed.size(), 52u);  // the failure, that it works again, then 50 tracks
  EXPECT_EQ(printed[1], "Sending works again.");
  EXPECT_EQ(printed[2], "Now playing: T2 \xC2\xB7 A");
  EXPECT_EQ(printed[51], "Now playing: T51 \xC2\xB7 A");
  // Every post carried the newest fifty, T2 to T51.
  std::vector<std::string> newest;
  for (int i = 2; i <= 51; ++i) newest.push_back("T" + std::to_string(i));
  EXPECT_EQ(postedTitles(), (std::vector<std::vector<std::string>>(3, newest)));
}

TEST_F(LoopTest, WithoutAHistoryFolderItWarnsOnceAMinuteAndPostsNothing) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  service_.queue(503, "Service Unavailable");
  vdj.setDeck(1, {true, true, "Pending", ""});
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(tick());  // confirmed, post failed: one pending
  ASSERT_EQ(postedTitles(), (std::vector<std::vector<std::string>>{{"Pending"}}));
  lines();
  vdj.setDown(true);  // Network Control goes away, and no History folder exists
  // It answered, so VirtualDJ is there.
  const std::string warning =
      "Can't find VirtualDJ's History folder yet. Start me with -history "
      "and the path of VirtualDJ's History folder.";
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), std::vector<std::string>{warning});
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(tick());         // 60 s later: not more than 60
  EXPECT_EQ(lines(), std::vector<std::string>{silence()});  // a minute without an answer
  ASSERT_TRUE(tick());                                      // 63 s
  EXPECT_EQ(lines(), std::vector<std::string>{warning});
  EXPECT_EQ(service_.bodies().size(), 1u);

  // A History folder appears: the next tick switches to it and posts what was pending.
  historyFolder();
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Reading VirtualDJ's history in " + home_.at("VirtualDJ/History"),
                         "Sending works again.", "Now playing: Pending"}));
  // Network Control comes back: live reading again, with its line.
  vdj.setDown(false);
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), std::vector<std::string>{live()});
}

// Network Control never answered: why the history is read is said once, before the folder
// warning, which then asks whether VirtualDJ is there at all; later only the warning comes again.
TEST_F(LoopTest, WhenNetworkControlNeverAnswersItSaysOnceWhyItReadsTheHistory) {
  ASSERT_TRUE(tick());
  const std::string stamp = "[" + clockText(clock_.zone().ToLocal(clock_.Now())) + "] ";
  const std::string warning =
      "Can't find VirtualDJ's History folder yet. Is VirtualDJ installed on this computer? If it "
      "is, start me with -history and the path of VirtualDJ's History folder.";
  EXPECT_EQ(out_, stamp + historyOnly() + "\n" + stamp + warning + "\n");
  out_.clear();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(tick());
  EXPECT_TRUE(lines().empty());
  ASSERT_TRUE(tick());  // 63 s: the warning alone
  EXPECT_EQ(lines(), std::vector<std::string>{warning});
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(tick());  // 300 s more: the warning every 63 s
  EXPECT_EQ(lines(), std::vector<std::string>(4, warning));

  historyFolder();
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), std::vector<std::string>{"Reading VirtualDJ's history in " +
                                              home_.at("VirtualDJ/History")});
}

// After Network Control answered, why the history is read is said only once it has been silent
// for a minute: a plug-in that is gone for a few seconds says nothing more than the mode lines.
TEST_F(LoopTest, AfterNetworkControlAnsweredOnlyAMinuteOfSilenceIsTold) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  settings_.history = historyFolder();
  const std::string reading = "Reading VirtualDJ's history in " + settings_.history;
  // Ticks with Network Control down (or up), and what they say.
  auto run = [&](bool down, int ticks) {
    vdj.setDown(down);
    for (int i = 0; i < ticks; ++i) EXPECT_TRUE(tick());
    return lines();
  };
  EXPECT_EQ(run(false, 1), std::vector<std::string>{live()});
  EXPECT_EQ(run(true, 19), std::vector<std::string>{reading});  // 57 s of silence
  EXPECT_EQ(run(false, 1), std::vector<std::string>{live()});
  EXPECT_EQ(run(true, 2), std::vector<std::string>{reading});  // a flap of a few seconds
  EXPECT_EQ(run(false, 1), std::vector<std::string>{live()});
  EXPECT_EQ(run(true, 19), std::vector<std::string>{reading});
  EXPECT_EQ(run(true, 1), std::vector<std::string>{silence()});  // 60 s
  EXPECT_TRUE(run(true, 200).empty());                           // once
  // Back, and gone for a minute again: said again.
  EXPECT_EQ(run(false, 1), std::vector<std::string>{live()});
  EXPECT_EQ(run(true, 20), (std::vector<std::string>{reading, silence()}));
}

// Another program that serves HTTP on the port answers "get_clock" with something other than a
// clock: the loop says so once, with the way out, reads the history and never claims live
// reading.
TEST_F(LoopTest, AnotherProgramOnThePortIsToldOnceAndTheHistoryIsRead) {
  auto page = [](int status, std::string reason, std::string type, std::string body) {
    Reply r = Reply::with(status, std::move(reason), std::move(body));
    r.headers = {{"Content-Type", std::move(type)}};
    return r;
  };
  Reply redirect = page(302, "Found", "text/plain", "");
  redirect.headers.emplace_back("Location", "http://evil.example/grab");
  // A clock to every path is asked for "sandbox" too, and again a minute later.
  const std::size_t clockOnly = 31, withSandbox = 33;
  const struct {
    const char* name;
    Reply reply;
    std::size_t asked;
  } cases[] = {
      {"a now-playing page",
       page(200, "OK", "text/html",
            "<!DOCTYPE html><html><body><h1>Now Playing</h1></body></html>"),
       clockOnly},
      {"a JSON service", page(200, "OK", "application/json", "{\"ok\":true}"), clockOnly},
      {"an empty answer", page(200, "OK", "text/plain", ""), withSandbox},
      {"a clock to every path", page(200, "OK", "text/plain", "21:18:05"), withSandbox},
      {"a page not found", page(404, "Not Found", "text/html", "<h1>404</h1>"), clockOnly},
      {"a redirect", redirect, clockOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer other([&c](const RecordedRequest&) { return c.reply; });
    settings_.ports = {other.port()};
    settings_.history = home_.at(c.name);  // a History folder of its own
    ASSERT_EQ(env_.MakeFolders(settings_.history, 0700).message(), "");
    loop_.reset();
    playlist_.clear();
    ASSERT_TRUE(tick());
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "What answers on port " + std::to_string(other.port()) +
                               " isn't VirtualDJ's Network Control, so I'm reading VirtualDJ's "
                               "history: tracks show up once VirtualDJ writes them down, and what "
                               "comes next isn't shown. Without Network Control, nothing needs "
                               "doing. With it, give it a port of its own and start me with -port "
                               "and that port.",
                           "Reading VirtualDJ's history in " + settings_.history}));
    logPlay(c.name, "Ann", clock_.Now());
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(tick());
    EXPECT_EQ(lines(),
              std::vector<std::string>{std::string("Now playing: ") + c.name + " \xC2\xB7 Ann"});
    EXPECT_EQ(other.requests().size(), c.asked);
  }
}

// A night without -port: another program holds 8080, VirtualDJ is started later with Network
// Control on its own port 80, comes and goes. The stand-ins for both are on free ports.
TEST_F(LoopTest, NetworkControlOnTheSecondPortIsFoundAndNamed) {
  HttpServer other([](const RecordedRequest&) {
    return Reply::with(200, "OK", "<html><body>Now Playing</body></html>");
  });
  network::FakeVirtualDj vdj;
  vdj.setDown(true);
  settings_.ports = {other.port(), vdj.port()};
  settings_.history = historyFolder();
  const std::string a = std::to_string(other.port());
  const std::string b = std::to_string(vdj.port());
  const std::string why = "What answers on port " + a +
                          " isn't VirtualDJ's Network Control, and nothing answers on port " + b +
                          ", so I'm reading VirtualDJ's history: tracks show up once VirtualDJ "
                          "writes them down, and what comes next isn't shown. Without Network "
                          "Control, nothing needs doing. With it, give it a port of its own and "
                          "start me with -port and that port.";
  const std::string reading = "Reading VirtualDJ's history in " + settings_.history;
  const std::string liveOnB = "Reading VirtualDJ live (Network Control on port " + b +
                              "). Tracks show up about 20 seconds after they go on air.";
  auto run = [&](bool down, int ticks) {
    vdj.setDown(down);
    for (int i = 0; i < ticks; ++i) EXPECT_TRUE(tick());
    return lines();
  };
  EXPECT_EQ(run(true, 5), (std::vector<std::string>{why, reading}));
  EXPECT_EQ(run(false, 5), std::vector<std::string>{liveOnB});  // VirtualDJ starts
  // Live, only VirtualDJ's port is asked.
  other.ClearRequests();
  vdj.takeScripts();
  EXPECT_TRUE(run(false, 3).empty());
  EXPECT_EQ(other.requests().size(), 0u);
  EXPECT_EQ(vdj.takeScripts()[0], "get_clock");
  // Gone for a few seconds, then for a minute.
  EXPECT_EQ(run(true, 2), std::vector<std::string>{reading});
  EXPECT_EQ(run(false, 1), std::vector<std::string>{liveOnB});
  EXPECT_EQ(run(true, 20), (std::vector<std::string>{reading, why}));
  EXPECT_EQ(run(false, 1), std::vector<std::string>{liveOnB});
}

// A program that answers every path with a clock holds the first port. Until VirtualDJ starts,
// the history is read and posted; then VirtualDJ on the second port is read live within the
// tick, however the clock moves, and the clock's program never gets the password.
TEST_F(LoopTest, AClockOnEveryPathIsAnotherProgramAndVirtualDjIsFoundBesideIt) {
  // Its clock moves on with each request, as a real one does second by second.
  std::atomic<int> seconds{0};
  HttpServer clock([&seconds](const RecordedRequest&) {
    return Reply::with(200, "OK", "21:18:" + std::to_string(10 + seconds++ % 50));
  });
  network::FakeVirtualDj vdj;
  vdj.setPassword("s3cret");
  vdj.setDown(true);
  settings_.ports = {clock.port(), vdj.port()};
  settings_.password = "s3cret";
  settings_.history = historyFolder();
  const std::string a = std::to_string(clock.port());
  const std::string b = std::to_string(vdj.port());
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(),
            (std::vector<std::string>{
                "What answers on port " + a +
                    " isn't VirtualDJ's Network Control, and nothing answers on port " + b +
                    ", so I'm reading VirtualDJ's history: tracks show up once VirtualDJ "
                    "writes them down, and what comes next isn't shown. Without Network "
                    "Control, nothing needs doing. With it, give it a port of its own and "
                    "start me with -port and that port.",
                "Reading VirtualDJ's history in " + settings_.history}));
  logPlay("Logged", "Ann", clock_.Now());
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), std::vector<std::string>{"Now playing: Logged \xC2\xB7 Ann"});

  vdj.setDown(false);
  vdj.setDeck(1, {true, true, "Live", "Bo"});
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Reading VirtualDJ live (Network Control on port " + b +
                             "). Tracks show up about 20 seconds after they go on air.",
                         "Now playing: Live \xC2\xB7 Bo"}));
  for (const RecordedRequest& r : clock.requests()) EXPECT_FALSE(r.header("Authorization"));
}

TEST_F(LoopTest, WhenNoPortAnswersTheLineNamesEachPortAsked) {
  network::FakeVirtualDj vdj;
  settings_.ports = {silent_.port(), vdj.port()};
  settings_.history = historyFolder();
  const std::string reading = "Reading VirtualDJ's history in " + settings_.history;
  vdj.setDown(true);
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{historyOnly(), reading}));
  vdj.setDown(false);
  ASSERT_TRUE(tick());
  lines();
  vdj.setDown(true);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         reading, "VirtualDJ's Network Control doesn't answer on port " +
                                      std::to_string(settings_.ports[0]) + " or " +
                                      std::to_string(settings_.ports[1]) +
                                      ", so I'm reading its history: tracks show up once "
                                      "VirtualDJ writes them down, and what comes next isn't "
                                      "shown."}));
}

// A Network Control that wants a password is there: the password line tells why it is not read,
// and the folder warning does not ask whether VirtualDJ is installed.
TEST_F(LoopTest, ANetworkControlThatWantsAPasswordIsThere) {
  network::FakeVirtualDj vdj;
  vdj.setPassword("s3cret");
  settings_.ports = {vdj.port()};
  const std::string warning =
      "Can't find VirtualDJ's History folder yet. Start me with -history "
      "and the path of VirtualDJ's History folder.";
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "VirtualDJ's Network Control wants a password. Start me with -password "
                         "and the password set in the plug-in.",
                         warning}));
  // VirtualDJ is closed: a minute later it is said that Network Control doesn't answer.
  vdj.setPassword("");
  vdj.setDown(true);
  for (int i = 0; i < 19; ++i) ASSERT_TRUE(tick());
  EXPECT_TRUE(lines().empty());
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), std::vector<std::string>{silence()});
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), std::vector<std::string>{warning});
}

// A line too long to read is said once, and the plays after it are posted.
TEST_F(LoopTest, ALineTooLongToReadIsSaidOnceAndSkipped) {
  settings_.history = historyFolder();
  ASSERT_TRUE(tick());
  lines();
  const std::string file = history::joinPath({settings_.history, "2025-03-01.m3u"});
  const std::string playlist = "#EXTVDJ:<title>A</title>\n" +
                               std::string(history::kMaxPlaylistLine, 'x') +
                               "\n#EXTVDJ:<title>B</title>\n";
  ASSERT_TRUE(platform::writeFile(file, playlist, 0600));
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"A line in " + file + " is too long to read; I skipped it.",
                                      "Now playing: A", "Now playing: B"}));
  ASSERT_TRUE(platform::writeFile(file, playlist + "#EXTVDJ:<title>C</title>\n", 0600));
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), std::vector<std::string>{"Now playing: C"});
}

// The minute between folder warnings is measured on the steady clock: the computer's clock
// set back an hour does not silence them for an hour.
TEST_F(LoopTest, FolderWarningsKeepTheirMinuteWhenTheClockIsSetBack) {
  const std::string warning =
      "Can't find VirtualDJ's History folder yet. Is VirtualDJ installed on this computer? If it "
      "is, start me with -history and the path of VirtualDJ's History folder.";
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{historyOnly(), warning}));
  clock_.SetTimeOfDay(clock_.Now() + std::chrono::hours(-1));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(tick());
  EXPECT_TRUE(lines().empty());
  ASSERT_TRUE(tick());  // 63 s
  EXPECT_EQ(lines(), std::vector<std::string>{warning});
}

using Posts = std::vector<std::vector<std::string>>;

TEST_F(LoopTest, APlayReadLiveAndThenFromTheHistoryIsPostedOnce) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  settings_.history = historyFolder();
  vdj.setDeck(1, {true, true, "One", "A"});
  ASSERT_TRUE(tick());
  const text::Time onAir = clock_.Now();
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(tick());  // confirmed and posted at 21 s
  ASSERT_EQ(postedTitles(), (Posts{{"One"}}));

  // Network Control goes away; VirtualDJ logs the play 45 s in, and then a play that live
  // reading never saw.
  vdj.setDown(true);
  ASSERT_TRUE(tick());
  logPlay("one", "a", onAir + 2s);
  logPlay("Two", "B", onAir + 100s);
  ASSERT_TRUE(tick());
  EXPECT_EQ(postedTitles(), (Posts{{"One"}, {"Two"}}));
  lines();

  // Network Control comes back with Two still on air: it is not posted again.
  vdj.setDown(false);
  vdj.setDeck(1, {true, true, "Two", "B"});
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(tick());
  EXPECT_EQ(postedTitles(), (Posts{{"One"}, {"Two"}}));

  // One played again minutes later is a new play, again posted once although both read it.
  clock_.Advance(5min);
  vdj.setDeck(1, {true, true, "One", "A"});
  ASSERT_TRUE(tick());
  const text::Time again = clock_.Now();
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(tick());
  vdj.setDown(true);
  ASSERT_TRUE(tick());
  logPlay("One", "A", again);
  ASSERT_TRUE(tick());
  EXPECT_EQ(postedTitles(), (Posts{{"One"}, {"Two"}, {"One"}}));
}

TEST_F(LoopTest, APlayReadFromTheHistoryAndThenLiveIsPostedOnce) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  settings_.history = historyFolder();
  vdj.setDown(true);
  ASSERT_TRUE(tick());
  logPlay("Song", "Ann", clock_.Now() + -45s);  // started 45 s ago, logged now
  ASSERT_TRUE(tick());
  ASSERT_EQ(postedTitles(), (Posts{{"Song"}}));

  // Network Control answers again while the song goes on: live reading confirms it 20 s later,
  // and drops it.
  vdj.setDown(false);
  vdj.setDeck(2, {true, true, "Song", "Ann"});
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         historyOnly(), "Reading VirtualDJ's history in " + settings_.history,
                         "Now playing: Song \xC2\xB7 Ann", live()}));
  EXPECT_EQ(postedTitles(), (Posts{{"Song"}}));
}

TEST_F(LoopTest, SaysWhatIsWrongWithTheHistoryOption) {
  const std::string history = historyFolder();
  const std::string typo = home_.at("VirtualDJ/Histroy");
  const std::string sep(1, platform::pathSeparator());
  ASSERT_TRUE(platform::writeFile(home_.at("VirtualDJ/file.m3u"), "", 0600));
  ASSERT_TRUE(platform::writeFile(home_.at("VirtualDJ/settings.xml"),
                                  "<writeHistory>no</writeHistory>", 0600));
  const std::string turnedOff =
      "VirtualDJ's history is turned off. In VirtualDJ: Settings "
      "\xE2\x86\x92 Options, search writeHistory, set it to Yes.";
  const struct {
    const char* name;
    std::string given;
    std::vector<std::string> said;
  } cases[] = {
      {"missing",
       typo,
       {"Can't find the folder given with -history: " + typo +
        ". Check the name, or leave "
        "-history out and I'll look in VirtualDJ's usual places."}},
      {"a file",
       home_.at("VirtualDJ/file.m3u"),
       {"The -history option names a file, not a folder: " + home_.at("VirtualDJ/file.m3u") +
        ". Give it VirtualDJ's History folder."}},
      // What Windows hands over for -history "...\History\" -port 80.
      {"a quote mark",
       history + "\" -port 80",
       {"The folder given with -history holds a quote mark: " + history +
        "\" -port 80. Leave "
        "out the backslash before the closing quote: -history \"C:\\VirtualDJ\\History\", "
        "not -history \"C:\\VirtualDJ\\History\\\"."}},
      {"a separator at the end",
       history + sep,
       {"Reading VirtualDJ's history in " + history + sep, turnedOff}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.history = c.given;
    loop_.reset();
    lines();
    ASSERT_TRUE(tick());
    std::vector<std::string> said{historyOnly()};
    said.insert(said.end(), c.said.begin(), c.said.end());
    EXPECT_EQ(lines(), said);
  }
}

TEST_F(LoopTest, AMissingHistoryOptionFolderIsSaidOnceAMinuteAndFollowedOnceItIsThere) {
  settings_.history = home_.at("VirtualDJ/History");
  ASSERT_TRUE(tick());
  std::vector<std::string> missing = lines();
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0], historyOnly());
  missing.erase(missing.begin());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(tick());  // 60 s: not more than 60
  EXPECT_TRUE(lines().empty());
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), missing);

  historyFolder();
  logPlay("Song", "", clock_.Now());
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"Reading VirtualDJ's history in " + settings_.history,
                                      "Now playing: Song"}));
}

TEST_F(LoopTest, AHistoryOptionNamingVirtualDJsFolderReadsTheHistoryFolderInside) {
  network::FakeVirtualDj vdj;
  vdj.setDown(true);
  settings_.ports = {vdj.port()};
  settings_.history = home_.at("VirtualDJ");
  const std::string history = historyFolder();
  // VirtualDJ's settings stand beside the History folder: in the folder given.
  ASSERT_TRUE(platform::writeFile(home_.at("VirtualDJ/settings.xml"),
                                  "<writeHistory>no</writeHistory>", 0600));
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(),
            (std::vector<std::string>{
                historyOnly(), "Reading the History folder inside " + settings_.history + ".",
                "Reading VirtualDJ's history in " + history,
                "VirtualDJ's history is turned off. In VirtualDJ: Settings \xE2\x86\x92 "
                "Options, search writeHistory, set it to Yes."}));
  logPlay("Song", "Ann", clock_.Now(), "", history);
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), std::vector<std::string>{"Now playing: Song \xC2\xB7 Ann"});

  // Live for a while and back: the History folder inside is not said again.
  vdj.setDown(false);
  ASSERT_TRUE(tick());
  lines();
  vdj.setDown(true);
  ASSERT_TRUE(tick());
  logPlay("Tune", "Bo", clock_.Now(), "", history);
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Reading VirtualDJ's history in " + history,
                         "VirtualDJ's history is turned off. In VirtualDJ: Settings \xE2\x86\x92 "
                         "Options, search writeHistory, set it to Yes.",
                         "Now playing: Tune \xC2\xB7 Bo"}));
}

TEST_F(LoopTest, ARunThatBeginsLiveReadsTheHistoryFolderInsideTheOneGiven) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  settings_.history = home_.at("VirtualDJ");
  const std::string history = historyFolder();
  ASSERT_TRUE(tick());  // live: the history's first look goes into the History folder inside
  lines();
  vdj.setDown(true);
  ASSERT_TRUE(tick());
  logPlay("Song", "Ann", clock_.Now(), "", history);
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(),
            (std::vector<std::string>{
                "Reading the History folder inside " + settings_.history + ".",
                "Reading VirtualDJ's history in " + history, "Now playing: Song \xC2\xB7 Ann"}));
}

TEST_F(LoopTest, AHistoryOptionFolderIsLookedIntoOnceItIsThere) {
  settings_.history = home_.at("VirtualDJ");
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         historyOnly(),
                         "Can't find the folder given with -history: " + settings_.history +
                             ". Check the name, or leave -history out and I'll look in VirtualDJ's "
                             "usual places."}));
  const std::string history = historyFolder();
  logPlay("Song", "", clock_.Now(), "", history);
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Reading the History folder inside " + settings_.history + ".",
                         "Reading VirtualDJ's history in " + history, "Now playing: Song"}));
}

TEST_F(LoopTest, SaysOnceThatNetworkControlWantsAPassword) {
  const std::string wanted =
      "VirtualDJ's Network Control wants a password. Start me with "
      "-password and the password set in the plug-in.";
  const std::string refused =
      "VirtualDJ's Network Control refused the password. Start me with "
      "-password and the password set in the plug-in.";
  network::FakeVirtualDj vdj;
  vdj.setPassword("s3cret");
  settings_.ports = {vdj.port()};
  settings_.history = historyFolder();
  const std::string reading = "Reading VirtualDJ's history in " + settings_.history;
  const struct {
    const char* name;
    const char* password;
    std::vector<std::string> said;
  } cases[] = {
      {"none given", "", {wanted, reading}},
      {"a wrong one", "secret", {refused, reading}},
      {"the right one", "s3cret", {live()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.password = c.password;
    loop_.reset();
    ASSERT_TRUE(tick());
    EXPECT_EQ(lines(), c.said);
    ASSERT_TRUE(tick());
    EXPECT_TRUE(lines().empty());
  }

  // Without a password: said again only after Network Control let the loop in meanwhile.
  settings_.password = "";
  loop_.reset();
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{wanted, reading}));
  vdj.setDown(true);  // gone and back: nothing new learnt
  vdj.setPassword("");
  ASSERT_TRUE(tick());
  vdj.setPassword("s3cret");
  ASSERT_TRUE(tick());
  EXPECT_TRUE(lines().empty());
  vdj.setDown(false);
  vdj.setPassword("");  // the DJ takes the password out of the plug-in
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), std::vector<std::string>{live()});
  vdj.setPassword("s3cret");  // and sets one again
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{wanted, reading}));
}

TEST_F(LoopTest, ARefusedKeyEndsTheRunAndForgetsTheKey) {
  settings_.history = historyFolder();
  env_.keys[std::string(kKeyStoreEntry)] = "k";
  platform::writeFile(history::joinPath({settings_.history, "2025-03-01.m3u"}),
                      "#EXTVDJ:<title>Song</title>\n", 0600);
  ASSERT_TRUE(tick());  // there at the first poll: its entry counts as handled
  lines();
  service_.queue(401, "Unauthorized");
  platform::writeFile(history::joinPath({settings_.history, "2025-03-01.m3u"}),
                      "#EXTVDJ:<title>Song</title>\n#EXTVDJ:<title>Next</title>\n", 0600);
  EXPECT_FALSE(tick());
  EXPECT_EQ(lines(), std::vector<std::string>{"Your key stopped working. It may have been "
                                              "replaced on your dashboard. Restart me and paste "
                                              "the new one."});
  EXPECT_EQ(env_.keys.count(std::string(kKeyStoreEntry)), 0u);
  EXPECT_EQ(env_.ReadFile(configPath(env_), kMostSettingsBytes).value(),
            "{\n  \"key\": \"\",\n  \"site\": \"" + service_.url() + "\"\n}");
}

TEST_F(LoopTest, BackToHistoryAfterLiveReadingPostsWhatWasLoggedMeanwhile) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  settings_.history = historyFolder();
  const std::string playlist = history::joinPath({settings_.history, "2025-03-01.m3u"});
  vdj.setDown(true);
  ASSERT_TRUE(tick());  // history reading, with no playlist yet
  platform::writeFile(playlist, "#EXTVDJ:<title>One</title>\n", 0600);
  ASSERT_TRUE(tick());
  vdj.setDown(false);
  ASSERT_TRUE(tick());  // live reading; VirtualDJ logs a play meanwhile
  platform::writeFile(playlist, "#EXTVDJ:<title>One</title>\n#EXTVDJ:<title>Two</title>\n", 0600);
  ASSERT_TRUE(tick());
  vdj.setDown(true);
  ASSERT_TRUE(tick());  // back to the history: live reading never saw Two
  platform::writeFile(playlist,
                      "#EXTVDJ:<title>One</title>\n#EXTVDJ:<title>Two</title>\n"
                      "#EXTVDJ:<title>Three</title>\n",
                      0600);
  ASSERT_TRUE(tick());
  std::vector<std::string> posted;
  for (const std::string& line : lines()) {
    if (line.rfind("Now playing: ", 0) == 0) posted.push_back(line);
  }
  EXPECT_EQ(posted, (std::vector<std::string>{"Now playing: One", "Now playing: Two",
                                              "Now playing: Three"}));
}

// A run that begins live: what the history held before it stays handled; what VirtualDJ
// logged while live reading ran is read once history reading comes, and what live reading
// posted is dropped.
TEST_F(LoopTest, APlayLoggedButNeverConfirmedLiveIsPostedFromTheHistory) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  settings_.history = historyFolder();
  logPlay("Before", "Z", clock_.Now() + -10min);
  vdj.setDeck(1, {true, true, "One", "A"});
  ASSERT_TRUE(tick());
  const text::Time oneOnAir = clock_.Now();
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(tick());  // One posted at 21 s
  vdj.setDeck(1, {true, false, "One", "A"});
  vdj.setDeck(2, {true, true, "Two", "B"});
  ASSERT_TRUE(tick());
  const text::Time twoOnAir = clock_.Now();
  logPlay("One", "A", oneOnAir);
  ASSERT_TRUE(tick());
  logPlay("Two", "B", twoOnAir);
  ASSERT_TRUE(tick());
  vdj.setDown(true);  // Network Control goes before Two's 20 s
  ASSERT_TRUE(tick());
  ASSERT_TRUE(tick());
  EXPECT_EQ(postedTitles(), (Posts{{"One"}, {"Two"}}));
  EXPECT_NE(service_.bodies().back().find(timeText(twoOnAir)), std::string::npos);
}

// A run that begins in the middle of a track VirtualDJ logged before the start: it is posted
// once, and played again after its end, once Network Control went away, it is posted again from
// the history, with or without a time of its own in the playlist.
TEST_F(LoopTest, ATrackOnAirAtTheStartAndPlayedAgainIsPostedTwice) {
  for (const bool ownTimes : {true, false}) {
    SCOPED_TRACE(ownTimes ? "entries with their own time" : "entries without");
    network::FakeVirtualDj vdj;
    settings_.ports = {vdj.port()};
    settings_.history = historyFolder();
    loop_.reset();
    playlist_.clear();
    const auto log = [&](const std::string& title, text::Time played) {
      if (ownTimes) {
        playlist_ += "#EXTVDJ:<lastplaytime>" + std::to_string(played.sec) +
                     "</lastplaytime><artist>A</artist><title>" + title +
                     "</title><songlength>120.5</songlength>\n";
      } else {
        playlist_ += "#EXTVDJ:<artist>A</artist><title>" + title + "</title>\n";
      }
      const std::string file = history::joinPath({settings_.history, "2025-03-01.m3u"});
      ASSERT_TRUE(platform::writeFile(file, playlist_, 0600));
      TestFolder::setModified(file, clock_.Now());
    };
    const size_t before = service_.bodies().size();
    log("Earlier", clock_.Now() + -5min);
    log("X", clock_.Now() + -1min);
    clock_.Advance(1s);
    vdj.setDeck(1, {true, true, "X", "A"});
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(tick());  // confirmed and posted live
    ASSERT_EQ(service_.bodies().size(), before + 1);

    vdj.setDown(true);
    ASSERT_TRUE(tick());
    clock_.Advance(150s);  // 3.5 minutes after the entry logged before the start
    if (!ownTimes) log("Y", clock_.Now());
    log("X", clock_.Now());
    ASSERT_TRUE(tick());
    const Posts all = postedTitles();
    const Posts got(all.begin() + static_cast<ptrdiff_t>(before), all.end());
    EXPECT_EQ(got, ownTimes ? (Posts{{"X"}, {"X"}}) : (Posts{{"X"}, {"Y", "X"}}));
    clock_.Advance(1h);
  }
}

// Over an hour of live reading, with a track played twice and one that live reading never
// confirmed: back in the history, only that one is posted.
TEST_F(LoopTest, AfterALongLiveStretchTheHistoryAddsOnlyWhatLiveReadingMissed) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  settings_.history = historyFolder();
  Posts want;
  for (int i = 0; i < 70; ++i) {
    const std::string title = i == 50 ? "T5" : "T" + std::to_string(i);
    vdj.setDeck(1, {true, true, title, "A"});
    ASSERT_TRUE(tick());
    logPlay(title, "A", clock_.Now());
    clock_.Advance(48s);
    ASSERT_TRUE(tick());  // 51 s on air: posted
    if (i == 30) {        // on air for 3 s only
      want.push_back({"Missed"});
      vdj.setDeck(1, {true, true, "Missed", "A"});
      ASSERT_TRUE(tick());
      logPlay("Missed", "A", clock_.Now());
    }
  }
  ASSERT_EQ(postedTitles().size(), 70u);
  vdj.setDown(true);
  ASSERT_TRUE(tick());
  ASSERT_TRUE(tick());
  const Posts posted = postedTitles();
  EXPECT_EQ(Posts(posted.begin() + 70, posted.end()), want);
}

// After more than 6 hours of live reading, the oldest entries come from the history with the
// time they were read, not their own: they still meet their live plays.
TEST_F(LoopTest, AfterMoreThanSixHoursLiveTheOldestEntriesAreNotPostedAgain) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  settings_.history = historyFolder();
  for (int hour = 0; hour < 8; ++hour) {
    const std::string title = hour == 5 ? "T0" : "T" + std::to_string(hour);  // T0 played twice
    vdj.setDeck(1, {true, true, title, "A"});
    ASSERT_TRUE(tick());
    logPlay(title, "A", clock_.Now());
    clock_.Advance(18s);
    ASSERT_TRUE(tick());
    clock_.Advance(1h);
  }
  ASSERT_EQ(postedTitles().size(), 8u);
  vdj.setDown(true);
  ASSERT_TRUE(tick());
  ASSERT_TRUE(tick());
  EXPECT_EQ(postedTitles().size(), 8u);
}

// History titles carry the remix, the decks' titles do not: still one play, in either order.
TEST_F(LoopTest, APlayNamedWithItsRemixByTheHistoryIsPostedOnce) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  settings_.history = historyFolder();
  // Live first, then the history.
  vdj.setDeck(1, {true, true, "Song", "Ann"});
  ASSERT_TRUE(tick());
  const text::Time onAir = clock_.Now();
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(tick());
  vdj.setDown(true);
  ASSERT_TRUE(tick());
  logPlay("Song", "Ann", onAir, "Club Mix");
  ASSERT_TRUE(tick());
  EXPECT_EQ(postedTitles(), (Posts{{"Song"}}));

  // The history first, then live reading, while the next song plays.
  clock_.Advance(5min);
  const text::Time logged = clock_.Now() + -45s;
  logPlay("Other", "Ann", logged, "Extended Mix");
  ASSERT_TRUE(tick());
  vdj.setDown(false);
  vdj.setDeck(1, {true, true, "Other", "Ann"});
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(tick());
  ASSERT_EQ(postedTitles(), (Posts{{"Song"}, {"Other (Extended Mix)"}}));
  EXPECT_EQ(service_.bodies()[1],
            "{\"tracks\":[{\"title\":\"Other (Extended Mix)\",\"artist\":\"Ann\",\"playedAt\":\"" +
                timeText(text::Time::fromUnix(logged.sec)) + "\"}]}");
}

// Xtal live, Rej from the history, then Xtal again live: the second Xtal is a new play.
TEST_F(LoopTest, ATrackAfterAHistoryPlayIsANewPlayLive) {
  network::FakeVirtualDj vdj;
  settings_.ports = {vdj.port()};
  settings_.history = historyFolder();
  vdj.setDeck(1, {true, true, "Xtal", "Aphex Twin"});
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(tick());
  vdj.setDown(true);
  clock_.Advance(4min);
  ASSERT_TRUE(tick());
  logPlay("Rej", "\xC3\x82me", clock_.Now() + -45s);
  ASSERT_TRUE(tick());
  vdj.setDown(false);
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(tick());  // Xtal on air again for 40 s
  EXPECT_EQ(postedTitles(), (Posts{{"Xtal"}, {"Rej"}, {"Xtal"}}));
}

// The service moved to another address: the post follows it there, tracks and all. The new
// address never had the key, so its 401 is a failure like any other and the key stays saved.
TEST_F(LoopTest, APostFollowsAMovedServiceAndOnlyARefusalOfTheKeyForgetsIt) {
  HttpServer old([this](const RecordedRequest&) {
    Reply moved = Reply::with(301, "Moved Permanently");
    moved.headers = {{"Location", service_.url() + "/api/now-playing"}};
    return moved;
  });
  site_.emplace(env_, old.url(), "k");
  settings_.history = historyFolder();
  env_.keys[std::string(kKeyStoreEntry)] = "k";
  const std::string playlist = history::joinPath({settings_.history, "2025-03-01.m3u"});
  ASSERT_TRUE(tick());  // history reading, before VirtualDJ logs the play
  platform::writeFile(playlist, "#EXTVDJ:<title>Song</title>\n", 0600);
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         historyOnly(), "Reading VirtualDJ's history in " + settings_.history,
                         "Now playing: Song"}));
  ASSERT_EQ(service_.bodies().size(), 1u);
  EXPECT_NE(service_.bodies()[0].find("\"title\":\"Song\""), std::string::npos);
  ASSERT_EQ(old.requests().size(), 1u);
  EXPECT_EQ(old.requests()[0].body, service_.bodies()[0]);

  service_.queue(401, "Unauthorized");
  platform::writeFile(playlist, "#EXTVDJ:<title>Song</title>\n#EXTVDJ:<title>Next</title>\n", 0600);
  EXPECT_TRUE(tick());
  EXPECT_EQ(lines(), std::vector<std::string>{
                         "Couldn't send (boothline said 401 Unauthorized). Will try again."});
  EXPECT_EQ(env_.keys[std::string(kKeyStoreEntry)], "k");
  ASSERT_TRUE(tick());
  EXPECT_EQ(lines(), (std::vector<std::string>{"Sending works again.", "Now playing: Next"}));
}

// A track that the service refuses for what it is holds up the others for two posts: then the
// tracks go one per post, the refused one is left out after two refusals of its own, and once
// none is left, posts carry everything again.
TEST_F(LoopTest, ATrackTheServiceRefusesIsLeftOutAndTheRestGoOn) {
  settings_.history = historyFolder();
  ASSERT_TRUE(tick());
  lines();
  service_.refuseBodiesWith("\"title\":\"Odd\"");
  logPlay("One", "A", clock_.Now() + -90s);
  logPlay("Odd", "B", clock_.Now() + -60s);
  logPlay("Three", "C", clock_.Now() + -30s);
  ASSERT_TRUE(tick());
  // The waits after failures are the usual ones: 3 s, 6 s; after a post went through, 3 s, 6 s.
  EXPECT_EQ(triesWithin(21), (std::vector<int>{3, 9, 12, 15, 21}));
  EXPECT_EQ(
      postedTitles(),
      (std::vector<std::vector<std::string>>{
          {"One", "Odd", "Three"}, {"One", "Odd", "Three"}, {"One"}, {"Odd"}, {"Odd"}, {"Three"}}));
  const std::string failed =
      "Couldn't send (boothline said 422 Unprocessable Entity). Will try again.";
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         failed, "Sending works again.", "Now playing: One \xC2\xB7 A", failed,
                         "Couldn't send \xE2\x80\x9COdd \xC2\xB7 B\xE2\x80\x9D (boothline said 422 "
                         "Unprocessable Entity), so it's left out. The other tracks go on.",
                         "Sending works again.", "Now playing: Three \xC2\xB7 C"}));

  logPlay("Four", "A", clock_.Now() + -20s);
  logPlay("Five", "A", clock_.Now() + -10s);
  ASSERT_TRUE(tick());
  EXPECT_EQ(postedTitles().back(), (std::vector<std::string>{"Four", "Five"}));
}

TEST_F(LoopTest, TheInterruptEndsTheRunWithoutSendingWhatIsPending) {
  ScriptedEvents events(
      {platform::LoopEvent::Tick, platform::LoopEvent::Interrupt, platform::LoopEvent::Tick});
  loop().Run(events);
  std::vector<std::string> printed = lines();
  ASSERT_GE(printed.size(), 2u);
  EXPECT_EQ(printed[printed.size() - 2], "");
  EXPECT_EQ(printed.back(), "Stopped. Your page shows nothing new until you start me again.");
  EXPECT_TRUE(service_.bodies().empty());
}

}  // namespace
}  // namespace app
