// The VirtualDJ stand-in in tools/ (fake_vdj.py), driven through its documented interface by
// the real watcher: the end-to-end tests and the demo rely on exactly this.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "network/network_watcher.h"
#include "platform/env.h"
#include "platform/http_client.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"
#include "text/space.h"

// Passed on to the child process, which thus gets the test's own environment.
extern char** environ;

namespace network {
namespace {

namespace fs = std::filesystem;

// Runs tools/fake_vdj.py with a private state and record file for one test.
class FakeVdjProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string source = platform::systemEnv().GetEnv("BL_SOURCE_DIR");
    ASSERT_FALSE(source.empty()) << "BL_SOURCE_DIR names the source tree";
    script_ = source + "/tools/fake_vdj.py";
    // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char pattern[] = "/tmp/fake_vdj_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    state_ = dir_ / "state.json";
    record_ = dir_ / "record.jsonl";
  }

  void TearDown() override {
    // The guard matters: pid_ is -1 until a start succeeds, and kill with -1 signals every process
    // the user may signal. Waiting for the child makes sure it has ended before its folder is
    // removed.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Starts the stand-in and reads its port from the first line it prints.
  void start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"python3",       script_,    "--state",
                                     state_.string(), "--record", record_.string()};
    // The list must be complete before the pointers are taken, as argv points into these strings
    // and growing the vector could move them.
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, from which the test reads the
    // port.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    ASSERT_EQ(posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While the test held its own copy of the write end, the pipe would never report its end, and
    // a child that died early would only show at the deadline.
    close(fds[1]);
    out_ = fds[0];

    std::string line;
    // The real clock, since this waits for another process.
    const auto deadline = platform::systemEnv().clock().Steady() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos) {
      pollfd p{out_, POLLIN, 0};
      ASSERT_GT(poll(&p, 1, 100), -1);
      ASSERT_LT(platform::systemEnv().clock().Steady(), deadline) << "no line from the stand-in";
      // A timeout of poll leaves revents at 0 and the loop goes round to the deadline check.
      // POLLHUP is let through so that read returns 0 and the assertion reports the ended child at
      // once.
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char c;
      ASSERT_EQ(read(out_, &c, 1), 1) << "the stand-in ended before it printed its port";
      line += c;
    }
    const std::string prefix = "listening on 127.0.0.1:";
    // Searching backwards from position 0 can match only at the very start of the line.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    port_ = std::stoi(line.substr(prefix.size()));
  }

  // Replaces the state file in one step, as the stand-in's users are told to.
  void setState(const std::string& json) {
    const fs::path tmp = dir_ / "state.json.new";
    // The unnamed stream is destroyed at the end of this statement, so the data is written and the
    // file closed before the rename. The new file lies in the same folder, which lets the rename
    // replace the old one in a single step.
    std::ofstream(tmp, std::ios::binary) << json;
    fs::rename(tmp, state_);
  }

  std::vector<std::string> recordLines() {
    // A record file that doesn't exist yet gives an empty list, not a failure.
    std::ifstream in(record_);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  // Queries until Available gives `want`, for 5 s of real time at the most: the stand-in opens or
  // closes its port within 50 ms of a new state, and each answer is a real exchange with it.
  bool availableBecomes(NetworkWatcher& w, bool want) {
    const auto deadline = platform::systemEnv().clock().Steady() + std::chrono::seconds(5);
    while (platform::systemEnv().clock().Steady() < deadline) {
      if (w.Available() == want) return true;
    }
    return false;
  }

  // Sends one script to the stand-in as any HTTP client would, with "Authorization: Bearer
  // <password>" when a password is given.
  platform::Result<platform::HttpResponse> send(const std::string& script,
                                                const std::string& password = "") {
    platform::HttpRequest request{"GET", queryUrl(port_, script), {}, std::nullopt};
    if (!password.empty()) request.headers.emplace_back("Authorization", "Bearer " + password);
    return client_.Do(request, 4096);
  }
  // The trimmed answer to one script, or "status N" for any status but 200.
  std::string answer(const std::string& script) {
    const platform::Result<platform::HttpResponse> got = send(script);
    if (!got.ok()) return got.error().message();
    if (got.value().status != 200) return "status " + std::to_string(got.value().status);
    return std::string(text::trimSpace(got.value().body));
  }

  std::string script_;
  fs::path dir_, state_, record_;
  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  platform::FakeClock clientClock_;
  testing_support::FakeEnv clientEnv_{clientClock_};
  platform::HttpClient client_{clientEnv_, std::chrono::seconds(5)};
};

TEST_F(FakeVdjProcess, AnswersTheWatcherFromTheStateFile) {
  setState(R"({"decks": {"1": {"loaded": true, "audible": true, "title": "Blue Monday",
                                "artist": "New Order"},
                          "2": {"loaded": true, "title": "Caf\u00e9", "artist": "\u00c9lodie"}}})");
  start();
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  NetworkWatcher w({port_}, "", env);
  ASSERT_TRUE(w.Available());
  EXPECT_EQ(answer("deck 1 get_loaded_song 'title'"), "Blue Monday");
  EXPECT_EQ(answer("get_clock").size(), 8u);  // "09:18 AM"
  EXPECT_EQ(answer("no_such_verb"), "error:-2147467259");

  ASSERT_FALSE(w.Poll().value());
  clock.Advance(std::chrono::seconds(20));
  platform::Result<std::optional<music::Track>> got = w.Poll();
  ASSERT_TRUE(got.value());
  EXPECT_EQ(got.value()->Title, "Blue Monday");

  // Automix comes on: 10 s later its list is due.
  setState(R"({"automix": {"on": true, "songs": [{"title": "One", "artist": "A"},
                                                 {"title": "Two"}]}})");
  ASSERT_FALSE(w.Poll().error());
  clock.Advance(std::chrono::seconds(10));
  ASSERT_FALSE(w.Poll().error());
  music::TrackList next = w.TakeUpNext();
  ASSERT_TRUE(next);
  ASSERT_EQ(next->size(), 2u);
  EXPECT_EQ((*next)[0].Title, "One");
  EXPECT_EQ((*next)[1].Title, "Two");
  EXPECT_EQ((*next)[1].Artist, "");

  setState(R"({"sandbox": true, "replies": {"deck 1 loaded": {"status": 503}}})");
  EXPECT_EQ(answer("sandbox"), "yes");
  EXPECT_EQ(answer("deck 1 loaded"), "status 503");

  const std::vector<std::string> lines = recordLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find(R"("script": "get_clock")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(R"("target": "/query?script=deck+1+get_loaded_song+%27title%27")"),
            std::string::npos)
      << lines[1];
}

TEST_F(FakeVdjProcess, Password) {
  setState("{}");
  start({"--password", "p w "});
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  NetworkWatcher right({port_}, "p w ", env);
  NetworkWatcher wrong({port_}, "p w", env);
  NetworkWatcher none({port_}, "", env);
  // Each queries first without the password, and then with it, if it has one.
  EXPECT_TRUE(right.Available());
  EXPECT_FALSE(wrong.Available());
  const platform::Result<platform::HttpResponse> refused = send("get_clock", "p w");
  ASSERT_TRUE(refused.ok()) << refused.error().message();
  EXPECT_EQ(refused.value().status, 401);
  EXPECT_FALSE(none.Available());
  const std::vector<std::string> lines = recordLines();
  const char* auth[] = {"none", "ok", "none", "wrong", "wrong", "none"};
  ASSERT_EQ(lines.size(), std::size(auth));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(std::string(R"("auth": ")") + auth[i] + "\""), std::string::npos)
        << lines[i];
  }
  for (const std::string& l : lines) EXPECT_EQ(l.find("p w"), std::string::npos) << l;
}

// The clock in each shape, and another program's replies in place of Network Control's.
TEST_F(FakeVdjProcess, AnswersAnyClockOrAsAnotherProgram) {
  setState("{}");
  start({"--password", "pw"});
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  NetworkWatcher w({port_}, "pw", env);
  const struct {
    const char* state;
    NetworkWatcher::PortAnswer want;
  } cases[] = {
      {R"({"clock": "9:18 PM"})", NetworkWatcher::PortAnswer::Clock},
      {R"({"clock": "21:18:05"})", NetworkWatcher::PortAnswer::Clock},
      {R"({"clock": ""})", NetworkWatcher::PortAnswer::Clock},
      {R"({"clock": "21 h 18"})", NetworkWatcher::PortAnswer::Clock},
      {R"({"other": {}})", NetworkWatcher::PortAnswer::Other},
      {R"({"other": {"status": 404, "body": "gone"}})", NetworkWatcher::PortAnswer::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    setState(c.state);
    EXPECT_TRUE(availableBecomes(w, c.want == NetworkWatcher::PortAnswer::Clock));
    EXPECT_EQ(w.reports()[0].answer, c.want);
  }
  // Another program serves every path, and asks for no password.
  setState(R"({"other": {"type": "application/json", "body": "{\"ok\": true}"}})");
  NetworkWatcher none({port_}, "", env);
  EXPECT_TRUE(availableBecomes(none, false));
  EXPECT_EQ(answer("anything"), "{\"ok\": true}");
}

// What the plug-in answers besides the scripts' values: its error for a song that is not there,
// 400 for a query without a script, a page at "/".
TEST_F(FakeVdjProcess, AnswersAsThePlugInDoes) {
  setState(R"({"decks": {"1": {"loaded": true, "title": "One"}},
               "automix": {"on": true, "songs": [{"title": "One"}]}})");
  start();
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  NetworkWatcher w({port_}, "", env);
  ASSERT_TRUE(w.Available());
  const struct {
    const char* script;
    const char* want;
  } answers[] = {
      {"deck 1 get_loaded_song 'title'", "One"},
      {"deck 1 get_loaded_song 'artist'", ""},
      {"deck 2 get_loaded_song 'title'", "error:-2147024891"},
      {"get_automix_song 'title' 2", "error:-2147024891"},
      {"deck 2 loaded", "no"},
  };
  for (const auto& a : answers) {
    EXPECT_EQ(answer(a.script), a.want) << a.script;
  }

  const std::string base = "http://127.0.0.1:" + std::to_string(port_);
  const struct {
    const char* target;
    int status;
    const char* type;
  } pages[] = {
      {"/", 200, "text/html"},
      {"/query", 400, "text/plain; charset=utf-8"},
      {"/query?other=1", 400, "text/plain; charset=utf-8"},
      {"/favicon.ico", 404, "text/plain; charset=utf-8"},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.target);
    platform::Result<platform::HttpResponse> got =
        client_.Do(platform::HttpRequest{"GET", base + p.target, {}, std::nullopt}, 4096);
    ASSERT_FALSE(got.error()) << got.error().message();
    EXPECT_EQ(got.value().status, p.status);
    EXPECT_EQ(platform::headerValue(got.value().headers, "Content-Type"), p.type);
  }
}

// Real time: a closed port and a hanging one, then back. A short time-out stands for the
// watcher's own, which QueryTest shows.
TEST_F(FakeVdjProcess, GoesSilentAndComesBack) {
  setState("{}");
  start();
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  const std::chrono::milliseconds timeout{200};
  NetworkWatcher w({port_}, "", env, timeout);
  ASSERT_TRUE(w.Available());

  setState(R"({"silent": "closed"})");
  EXPECT_TRUE(availableBecomes(w, false));
  setState(R"({"silent": false})");
  EXPECT_TRUE(availableBecomes(w, true));

  setState(R"({"silent": "hang"})");
  const auto start = platform::systemEnv().clock().Steady();
  EXPECT_FALSE(w.Available());
  // It waited for the time-out (which libcurl may end a little early), not refused at once.
  EXPECT_GE(platform::systemEnv().clock().Steady() - start, timeout / 2);
  setState("{}");
  EXPECT_TRUE(availableBecomes(w, true));
}

}  // namespace
}  // namespace network
