#include "app/run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/config.h"
#include "app/defaults.h"
#include "history/test_folder.h"
#include "network/fake_vdj_test_support.h"
#include "testing/fake_env.h"
#include "testing/http_server.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::EndedByInterrupt;
using testing_support::HttpServer;
using testing_support::RecordedRequest;
using testing_support::Reply;

constexpr char kSignedIn[] = R"({"ok":true,"name":"DJ Ann","page":"https://boothline.app/ann"})";
constexpr char kStopped[] =
    "\n[9:24 pm] Stopped. Your page shows nothing new until you start me again.\n";
constexpr char kKept[] =
    "[9:24 pm] 1 track(s) didn't go out yet. I'll send them when you start me again within 12 "
    "hours.\n";

// The whole program in this process: its console, key store and clock are the fake Env's, the
// service and VirtualDJ real servers on 127.0.0.1, its settings in a folder of the test's.
class RunTest : public ::testing::Test {
 protected:
  RunTest() {
    env_.config = config_.path();
    env_.fakeClock().Set(text::Time::fromUnix(1740864240));  // 9:24 pm UTC
  }

  // The service signs in "good-key" and takes every post, unless `onPost_` answers instead.
  Reply serve(const RecordedRequest& r) {
    if (r.header("Authorization") != "Bearer good-key") {
      return Reply::with(401, "Unauthorized", R"({"ok":false,"error":"bad key"})");
    }
    if (r.method == "POST") {
      std::function<Reply()> post;
      {
        std::lock_guard<std::mutex> lock(mu_);
        post = onPost_;
      }
      if (post) return post();
      return Reply::with(200, "OK", R"({"ok":true})");
    }
    return Reply::with(200, "OK", kSignedIn);
  }

  int posts() const {
    int n = 0;
    for (const RecordedRequest& r : service_.requests()) n += r.method == "POST";
    return n;
  }

  std::vector<std::string> postBodies() const {
    std::vector<std::string> bodies;
    for (const RecordedRequest& r : service_.requests()) {
      if (r.method == "POST") bodies.push_back(r.body);
    }
    return bodies;
  }

  int run(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-site", service_.url(), "-port", std::to_string(vdj_.port())};
    args.insert(args.end(), more.begin(), more.end());
    return app::run(env_, args);
  }

  // What came after the "Connected to" line.
  std::string afterConnected() const {
    const std::string line = "] Connected to DJ Ann. Your page: https://boothline.app/ann\n";
    const std::size_t at = env_.out.find(line);
    return at == std::string::npos ? "(not connected) " + env_.out
                                   : env_.out.substr(at + line.size());
  }

  std::string live() const {
    return "[9:24 pm] Reading VirtualDJ live (Network Control on port " +
           std::to_string(vdj_.port()) +
           "). Tracks show up about 20 seconds after they go on air.\n";
  }

  history::TestFolder config_;
  testing_support::FakeEnv env_;
  std::mutex mu_;
  std::function<Reply()> onPost_;
  HttpServer service_{[this](const RecordedRequest& r) { return serve(r); }};
  network::FakeVirtualDj vdj_;
};

TEST_F(RunTest, ANightFromTheKeyTypedToCtrlC) {
  env_.input = "good-key\n";
  vdj_.setDeck(1, {true, true, "One", "Ann"});
  env_.onTick = [this] {
    if (posts() == 1) env_.Interrupt();
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(env_.out.substr(0, 22), "boothline now playing ");
  EXPECT_NE(env_.out.find("Leave this window open while you play.\n\n"
                          "Paste your key from your boothline dashboard, then press Enter: "),
            std::string::npos);
  EXPECT_EQ(afterConnected(), live() + "[9:24 pm] Now playing: One \xC2\xB7 Ann\n" + kStopped);
  EXPECT_EQ(env_.keys.size(), 1u);  // the key typed was saved
  platform::Result<SavedSettings> saved = loadConfig(env_);
  EXPECT_EQ(saved.value.site, service_.url());
  EXPECT_TRUE(env_.err.empty());
}

// A claim that cannot be made, or no folder for the settings, is said once after the banner;
// the night goes on as usual.
TEST_F(RunTest, WhatCannotBeKeptIsSaidOnceAndTheNightGoesOn) {
  const struct {
    const char* name;
    platform::Error claimTrouble;
    std::string config;  // the configuration folder; the home folder is none
    std::string said;    // the lines after the banner
    bool saved;
  } cases[] = {
      {"the claim", platform::Error("lock \"/run/x.lock\": not a file of yours alone"),
       config_.path(),
       "[9:24 pm] Couldn't make sure I'm the only copy running (lock \"/run/x.lock\": not a "
       "file of yours alone). Going on; if I'm open in another window too, close one of them.\n",
       true},
      {"no settings folder", platform::Error(), "",
       "[9:24 pm] I can't find a folder of yours to keep my settings in, so I'll forget them when "
       "I close.\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env_.out.clear();
    env_.keys.clear();
    env_.claimTrouble = c.claimTrouble;
    env_.config = c.config;
    env_.onTick = [this] { env_.Interrupt(); };
    EXPECT_EQ(run({"-key", "good-key"}), 0);
    const std::string banner = "while you play.\n\n";
    const std::size_t at = env_.out.find(banner);
    ASSERT_NE(at, std::string::npos) << env_.out;
    EXPECT_EQ(env_.out.substr(at + banner.size(), c.said.size()), c.said) << env_.out;
    EXPECT_EQ(env_.out.find(c.said.substr(10), at + banner.size() + c.said.size()),
              std::string::npos)
        << "said once: " << env_.out;
    EXPECT_NE(afterConnected().find(kStopped), std::string::npos) << env_.out;
    EXPECT_EQ(env_.keys.size(), c.saved ? 1u : 0u);
  }
  EXPECT_EQ(loadConfig(env_).value.site, "") << "nothing was saved in memory-only mode";
  env_.config = config_.path();
  EXPECT_EQ(loadConfig(env_).value.site, service_.url());
}

TEST_F(RunTest, EndsWithoutTheLoop) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool anotherCopy;
    int status;
    std::string out;  // a part of it
    std::string err;  // a part of it
  };
  const std::vector<Case> cases = {
      {"help", {"-h"}, false, 0, "", "-history"},
      {"rejected", {"-nope"}, false, 2, "", "-nope"},
      {"another copy", {}, true, 1, "I'm already running in another window.", ""},
      {"no input", {}, false, 1, "Paste your key", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env_.out.clear();
    env_.err.clear();
    env_.anotherCopy = c.anotherCopy;
    EXPECT_EQ(run(c.args), c.status);
    EXPECT_NE(env_.out.find(c.out), std::string::npos) << env_.out;
    EXPECT_NE(env_.err.find(c.err), std::string::npos) << env_.err;
    EXPECT_FALSE(env_.interruptCaught());
    EXPECT_TRUE(env_.keys.empty());
  }
}

TEST_F(RunTest, AWindowThatClosesWithTheProgramWaitsForEnter) {
  env_.windowCloses = true;
  env_.anotherCopy = true;
  env_.input = "\n";
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(
      env_.out.ends_with("another window. Close this one; the other keeps your page up "
                         "to date.\n\nPress Enter to close this window."));
  EXPECT_TRUE(env_.input.empty());  // the Enter was read
}

// Before the loop catches it, Ctrl+C ends the process where it stands: nothing is saved.
TEST_F(RunTest, CtrlCBeforeTheLoopEndsTheProcess) {
  env_.onRead = [this] { env_.Interrupt(); };
  EXPECT_THROW(run(), EndedByInterrupt);
  EXPECT_TRUE(env_.out.ends_with("then press Enter: "));
  EXPECT_TRUE(service_.requests().empty());

  // During the 15 s wait between two sign-in tries.
  env_.onRead = nullptr;
  env_.out.clear();
  service_.SetHandler([](const RecordedRequest&) { return Reply::with(503, "Unavailable"); });
  env_.fakeClock().onSleep = [this] { env_.Interrupt(); };
  EXPECT_THROW(run({"-key", "good-key"}), EndedByInterrupt);
  EXPECT_TRUE(env_.out.ends_with("Trying again in 15 seconds\xE2\x80\xA6\n")) << env_.out;
  EXPECT_TRUE(env_.keys.empty());
  EXPECT_FALSE(env_.StatusOf(configPath(env_)));
}

// In the loop, Ctrl+C ends the run at the next wait for a tick, whatever it came during: an
// exchange it comes during is abandoned, and what it would have posted counts as not sent.
TEST_F(RunTest, CtrlCInTheLoop) {
  env_.keys["boothline-now-playing"] = "good-key";
  // Between two ticks.
  env_.onTick = [this] {
    if (env_.ticks == 2) env_.Interrupt();
  };
  EXPECT_EQ(run({"-key", "good-key"}), 0);
  EXPECT_EQ(afterConnected(), live() + kStopped);
}

TEST_F(RunTest, CtrlCDuringATicksQuery) {
  HttpServer networkControl([this](const RecordedRequest&) {
    env_.Interrupt();
    Reply r;
    r.hang = true;
    return r;
  });
  env_.out.clear();
  EXPECT_EQ(app::run(env_, {"-site", service_.url(), "-key", "good-key", "-port",
                            std::to_string(networkControl.port())}),
            0);
  EXPECT_EQ(afterConnected(), kStopped);  // not a word about how VirtualDJ is read
  EXPECT_EQ(env_.ticks, 1);
}

TEST_F(RunTest, CtrlCDuringAPost) {
  vdj_.setDeck(1, {true, true, "One", "Ann"});
  {
    std::lock_guard<std::mutex> lock(mu_);
    onPost_ = [this] {
      env_.Interrupt();
      Reply r;
      r.hang = true;
      return r;
    };
  }
  EXPECT_EQ(run({"-key", "good-key"}), 0);
  // The play was not said: it was not sent. It is kept for the next run.
  EXPECT_EQ(afterConnected(), live() + kStopped + kKept);
  EXPECT_EQ(posts(), 1);

  // The next run sends it with its own time, the very same body, and keeps nothing.
  {
    std::lock_guard<std::mutex> lock(mu_);
    onPost_ = nullptr;
  }
  vdj_.setDeck(1, {true, false, "", ""});
  env_.fakeClock().Advance(10min);
  env_.out.clear();
  const int ticks = env_.ticks;
  env_.onTick = [this, ticks] {
    if (posts() == 2 || env_.ticks - ticks == 20) env_.Interrupt();
  };
  EXPECT_EQ(run({"-key", "good-key"}), 0);
  ASSERT_EQ(posts(), 2);
  EXPECT_EQ(postBodies()[1], postBodies()[0]);
  EXPECT_NE(env_.out.find("] Now playing: One \xC2\xB7 Ann\n"), std::string::npos) << env_.out;
  EXPECT_EQ(env_.out.find("didn't go out yet"), std::string::npos);
}

// What the service has not taken when a run ends goes with the next run within 12 hours to the
// same service, and only then.
TEST_F(RunTest, TracksKeptForTheNextRun) {
  const struct {
    const char* name;
    std::chrono::minutes later;
    bool otherService;
    int sent;  // posts of the second run that carry the kept track
  } cases[] = {
      {"an hour later", 60min, false, 1},
      {"thirteen hours later", 13h, false, 0},
      {"to another service", 1min, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    history::TestFolder config;
    env_.config = config.path();
    env_.out.clear();
    vdj_.setDeck(1, {true, true, "Kept", "Ann"});
    {
      std::lock_guard<std::mutex> lock(mu_);
      onPost_ = [] { return Reply::with(503, "Unavailable"); };
    }
    const int before = posts();
    env_.onTick = [&] {
      if (posts() > before) env_.Interrupt();
    };
    EXPECT_EQ(run({"-key", "good-key"}), 0);
    EXPECT_NE(env_.out.find(std::string(kKept).substr(9)), std::string::npos) << env_.out;

    vdj_.setDeck(1, {true, false, "", ""});
    {
      std::lock_guard<std::mutex> lock(mu_);
      onPost_ = nullptr;
    }
    env_.fakeClock().Advance(c.later);
    HttpServer other{[this](const RecordedRequest& r) { return serve(r); }};
    const std::size_t middle = service_.requests().size();
    int ticks = 0;
    env_.onTick = [&] {
      if (++ticks == 12) env_.Interrupt();
    };
    std::vector<std::string> args = {"-key", "good-key", "-port", std::to_string(vdj_.port())};
    args.insert(args.begin(), {"-site", c.otherService ? other.url() : service_.url()});
    EXPECT_EQ(app::run(env_, args), 0);
    std::vector<RecordedRequest> second = other.requests();
    const std::vector<RecordedRequest> all = service_.requests();
    second.insert(second.end(), all.begin() + static_cast<std::ptrdiff_t>(middle), all.end());
    int sent = 0;
    for (const RecordedRequest& r : second) {
      sent += r.method == "POST" && r.body.find("Kept") != std::string::npos;
    }
    EXPECT_EQ(sent, c.sent);
    env_.fakeClock().Advance(13h);  // the next case starts afresh
  }
}

// A restart in the middle of a track: the track still on air, live or in the history, is not
// posted again, and the next track is posted once.
TEST_F(RunTest, ARestartPostsNothingTwice) {
  for (const bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "history");
    history::TestFolder config;
    history::TestFolder folder;
    env_.config = config.path();
    HttpServer silent([](const RecordedRequest&) { return Reply{}; });
    const std::string port = std::to_string(live ? vdj_.port() : silent.port());
    const auto log = [&](std::string& playlist, const std::string& title) {
      playlist += "#EXTVDJ:<lastplaytime>" + std::to_string(env_.fakeClock().Now().sec) +
                  "</lastplaytime><artist>Ann</artist><title>" + title +
                  "</title><songlength>240</songlength>\n";
      folder.write("2025-03-01.m3u", playlist, env_.fakeClock().Now());
    };
    std::string playlist;
    const int before = posts();
    vdj_.setDeck(1, {true, true, "One", "Ann"});
    log(playlist, "One");
    const auto runUntil = [&](std::function<bool()> done) {
      int ticks = 0;
      env_.onTick = [&] {
        if (done() || ++ticks == 40) env_.Interrupt();
      };
      EXPECT_EQ(app::run(env_, {"-site", service_.url(), "-key", "good-key", "-port", port,
                                "-history", folder.path()}),
                0);
    };
    runUntil([&] { return posts() > before; });
    EXPECT_EQ(posts(), before + 1);

    // Started again a minute later, One still on air: 40 ticks, two minutes, post nothing.
    env_.fakeClock().Advance(1min);
    runUntil([] { return false; });
    EXPECT_EQ(posts(), before + 1);

    // And again; then Two comes on air and is logged.
    env_.fakeClock().Advance(30s);
    int ticks = 0;
    env_.onTick = [&] {
      if (++ticks == 5) {
        vdj_.setDeck(1, {true, true, "Two", "Ann"});
        log(playlist, "Two");
      }
      if (ticks == 40) env_.Interrupt();
    };
    EXPECT_EQ(app::run(env_, {"-site", service_.url(), "-key", "good-key", "-port", port,
                              "-history", folder.path()}),
              0);
    std::vector<std::string> bodies = postBodies();
    bodies.erase(bodies.begin(), bodies.begin() + before);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_NE(bodies[0].find("\"One\""), std::string::npos);
    EXPECT_NE(bodies[1].find("\"Two\""), std::string::npos);
    EXPECT_EQ(bodies[1].find("\"One\""), std::string::npos);
    env_.fakeClock().Advance(1h);
  }
}

// A memory file that cannot be read as one is an empty memory: the run goes on as the first.
TEST_F(RunTest, ABrokenMemoryFileIsAnEmptyMemory) {
  const std::string memory = config_.path() + platform::pathSeparator() + "boothline" +
                             platform::pathSeparator() + "now-playing-plays.jsonl";
  for (const std::string& broken : {std::string("{\"site\":"), std::string("\xFF\xFE garbage\n"),
                                    "{\"site\":\"" + service_.url() + "\"}\n{\"kind\":1}\n"}) {
    SCOPED_TRACE(broken);
    config_.makeFolder("boothline");
    ASSERT_TRUE(platform::writeFile(memory, broken, 0600));
    env_.out.clear();
    const int before = posts();
    vdj_.setDeck(1, {true, true, "Song " + std::to_string(before), "Ann"});
    env_.onTick = [&] {
      if (posts() > before) env_.Interrupt();
    };
    EXPECT_EQ(run({"-key", "good-key"}), 0);
    EXPECT_EQ(posts(), before + 1);
    // Written again whole, for the owner alone.
    platform::Result<std::optional<std::string>> data = env_.ReadFile(memory, 1 << 20);
    ASSERT_TRUE(data.value);
    EXPECT_TRUE(data.value->starts_with("{\"site\":")) << *data.value;
    EXPECT_EQ(data.value->find("good-key"), std::string::npos);
    env_.fakeClock().Advance(1h);
  }
}

// Given once, -port and -password stay for the runs after it: the port in the settings file, the
// password in the key store beside the key, never in the file. A new value replaces the old;
// -forget-port and -forget-password drop them.
TEST_F(RunTest, APortAndAPasswordGivenOnceAreKeptUntilReplacedOrForgotten) {
  const std::string passwordEntry(kPasswordStoreEntry);
  vdj_.setPassword("my secret");
  vdj_.setDeck(1, {true, true, "One", "Ann"});
  const std::string port = std::to_string(vdj_.port());
  auto runWith = [this](std::vector<std::string> args, int ticks) {
    env_.out.clear();
    env_.ticks = 0;
    env_.onTick = [this, ticks] {
      if (env_.ticks == ticks) env_.Interrupt();
    };
    args.insert(args.begin(), {"-site", service_.url(), "-key", "good-key"});
    return app::run(env_, args);
  };
  ASSERT_EQ(runWith({"-port", port, "-password", "my secret"}, 2), 0);
  EXPECT_EQ(afterConnected(), live() + kStopped);
  EXPECT_EQ(env_.keys[passwordEntry], "my secret");
  const std::string file = env_.ReadFile(configPath(env_), kMostSettingsBytes).value.value_or("");
  EXPECT_NE(file.find("\"port\": " + port), std::string::npos) << file;
  EXPECT_EQ(file.find("secret"), std::string::npos) << file;

  // Neither given: both come from what was saved.
  ASSERT_EQ(runWith({}, 2), 0);
  EXPECT_EQ(afterConnected(), live() + kStopped);

  // A new password replaces the old one.
  vdj_.setPassword("new one");
  ASSERT_EQ(runWith({"-password", "new one"}, 2), 0);
  EXPECT_EQ(afterConnected(), live() + kStopped);
  EXPECT_EQ(env_.keys[passwordEntry], "new one");

  // Forgotten, the password is not sent: Network Control asks for it.
  ASSERT_EQ(runWith({"-forget-password"}, 2), 0);
  EXPECT_NE(afterConnected().find("Network Control wants a password."), std::string::npos)
      << env_.out;
  EXPECT_EQ(env_.keys.count(passwordEntry), 0u);

  // Forgotten, the port goes from the file (the run ends before its first tick, which would look
  // on 8080 and 80).
  ASSERT_EQ(runWith({"-forget-port"}, 1), 0);
  EXPECT_EQ(loadConfig(env_).value.port, std::nullopt);
}

TEST_F(RunTest, APasswordThatCannotBeSentIsRefusedAtStart) {
  const std::string line =
      "] That Network Control password holds a line break or a NUL, so it can't be sent. Start "
      "me with -password and the password set in the plug-in, or with -forget-password.\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string saved;  // in the key store
  };
  const std::vector<Case> cases = {
      {"a line feed", {"-password", "pass\nword"}, ""},
      {"a carriage return", {"-password=pass\r"}, ""},
      {"a NUL kept in the key store", {}, std::string("pass\0word", 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env_.out.clear();
    env_.keys.clear();
    if (!c.saved.empty()) env_.keys[std::string(kPasswordStoreEntry)] = c.saved;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-key", "good-key"});
    EXPECT_EQ(run(args), 2);
    EXPECT_TRUE(env_.out.ends_with(line)) << env_.out;
  }
  EXPECT_TRUE(service_.requests().empty());
  EXPECT_TRUE(vdj_.takeScripts().empty());
}

// The saved key belongs to the address it signed in to: a run with another -site asks for a key
// of its own and never sends the saved one there; the settings keep the first address until a
// key signs in at the other.
TEST_F(RunTest, TheSavedKeyGoesOnlyToItsOwnAddress) {
  HttpServer other([](const RecordedRequest& r) {
    if (r.header("Authorization") != "Bearer other-key") {
      return Reply::with(401, "Unauthorized", R"({"ok":false,"error":"bad key"})");
    }
    return Reply::with(200, "OK", kSignedIn);
  });
  saveConfig(env_, {"good-key", service_.url(), std::nullopt, ""});
  const std::string elsewhere = "] Your saved key belongs to " + service_.url() +
                                ", so I won't send it to " + other.url() +
                                ". Paste the key for that address, or start me without -site.\n";
  env_.onTick = [this] { env_.Interrupt(); };

  EXPECT_EQ(app::run(env_, {"-site", other.url()}), 1);  // no key typed
  EXPECT_NE(env_.out.find(elsewhere + "Paste your key"), std::string::npos) << env_.out;
  EXPECT_TRUE(other.requests().empty());
  SavedSettings saved = loadConfig(env_).value;
  EXPECT_EQ(saved.key, "good-key");
  EXPECT_EQ(saved.site, service_.url());

  // -key is taken there as given; the saved key is not told about, nor sent.
  env_.out.clear();
  EXPECT_EQ(app::run(env_, {"-site", other.url(), "-key", "wrong-key"}), 1);
  EXPECT_EQ(env_.out.find("Your saved key"), std::string::npos) << env_.out;
  for (const RecordedRequest& r : other.requests()) {
    EXPECT_EQ(r.header("Authorization"), "Bearer wrong-key");
  }

  // A key that signs in there replaces the saved key and its address.
  env_.input = "other-key\n";
  EXPECT_EQ(app::run(env_, {"-site", other.url()}), 0);
  saved = loadConfig(env_).value;
  EXPECT_EQ(saved.key, "other-key");
  EXPECT_EQ(saved.site, other.url());

  // A key saved by a version that kept no address belongs to the service's own address.
  saveConfig(env_, {"good-key", "", std::nullopt, ""});
  env_.out.clear();
  EXPECT_EQ(app::run(env_, {"-site", service_.url()}), 1);
  EXPECT_NE(env_.out.find("] Your saved key belongs to https://boothline.app, so I won't"),
            std::string::npos)
      << env_.out;
  EXPECT_EQ(posts(), 0);
}

// Other accounts can read a running program's command line: the key's and the password's values
// are blanked out of it as soon as it is parsed.
TEST_F(RunTest, TheKeyAndThePasswordAreBlankedOutOfTheCommandLine) {
  env_.onTick = [this] { env_.Interrupt(); };
  EXPECT_EQ(run({"-key", "good-key", "-password=pw"}), 0);
  using Places = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(env_.hidden, (Places{{5, 0}, {6, 10}}));
  env_.hidden.clear();
  EXPECT_EQ(run({"-key", "good-key", "-nope"}), 2);
  EXPECT_EQ(env_.hidden, (Places{{5, 0}})) << "even on a command line it rejects";
}

}  // namespace
}  // namespace app
