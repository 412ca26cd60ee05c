// A night played again and again, each time with one more call to the world failing: whatever
// fails, nothing is lost, nothing is posted twice, the run ends, and the key stays.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/config.h"
#include "app/run.h"
#include "history/paths.h"
#include "history/test_folder.h"
#include "network/fake_vdj_test_support.h"
#include "platform/fs.h"
#include "testing/fake_env.h"
#include "testing/fault_env.h"
#include "testing/http_server.h"

namespace app {
namespace {

using testing_support::HttpServer;
using testing_support::RecordedRequest;
using testing_support::Reply;

constexpr char kEntry[] = "boothline-now-playing";
const std::vector<std::string> kPlays = {"One", "Two"};

struct Night {
  int status = -1;
  int calls = 0;
  std::string failed;
  std::vector<int> posted;  // how often each of kPlays was posted
  std::string key;          // the key store's entry at the end
  std::string out;
};

// "One" read live; Network Control goes away, and the history, which holds "One" too, gives
// "Two". The night ends once every play went out (after the 12th tick at the earliest) or at the
// 150th tick.
Night playNight(int failAt) {
  history::TestFolder home;
  const std::string history = home.at("History");
  home.makeFolder("History");
  testing_support::FakeEnv fake;
  fake.home = home.path();
  fake.config = home.at("config");
  fake.input = "good-key\n";  // should the key store fail
  testing_support::FaultEnv env(fake, failAt);

  HttpServer service([](const RecordedRequest& r) {
    if (r.header("Authorization") != "Bearer good-key") {
      return Reply::with(401, "Unauthorized", R"({"ok":false,"error":"bad key"})");
    }
    if (r.method == "POST") return Reply::with(200, "OK", R"({"ok":true})");
    return Reply::with(200, "OK", R"({"ok":true,"name":"DJ Ann","page":"https://b.app/ann"})");
  });
  // The DJ signed in at this service before.
  saveConfig(fake, {"good-key", service.url(), std::nullopt, ""});
  network::FakeVirtualDj vdj;
  // VirtualDJ logs each play in today's playlist as it goes on air.
  std::string playlist;
  auto play = [&](const std::string& title, const std::string& artist) {
    const std::string file = history::joinPath({history, "2025-03-01.m3u"});
    const text::Time now = fake.fakeClock().Now();
    playlist += "#EXTVDJ:<lastplaytime>" + std::to_string(now.sec) + "</lastplaytime><artist>" +
                artist + "</artist><title>" + title + "</title>\n";
    platform::writeFile(file, playlist, 0600);
    history::TestFolder::setModified(file, now);
    vdj.setDeck(1, {true, true, title, artist});
  };

  Night night;
  auto count = [&] {
    night.posted.assign(kPlays.size(), 0);
    for (const RecordedRequest& r : service.requests()) {
      if (r.method != "POST") continue;
      for (std::size_t i = 0; i < kPlays.size(); ++i) {
        for (std::size_t at = r.body.find("\"title\":\"" + kPlays[i] + "\"");
             at != std::string::npos; at = r.body.find("\"title\":\"" + kPlays[i] + "\"", at + 1)) {
          ++night.posted[i];
        }
      }
    }
  };
  fake.onTick = [&] {
    const int tick = fake.ticks;
    if (tick == 1) play("One", "Ann");
    if (tick == 9) vdj.setDown(true);
    if (tick == 10) play("Two", "Bea");
    if (tick < 12) return;
    count();
    bool all = true;
    for (int n : night.posted) all = all && n > 0;
    if (all || tick >= 150) fake.Interrupt();
  };

  night.status = app::run(
      env, {"-site", service.url(), "-port", std::to_string(vdj.port()), "-history", history});
  night.calls = env.calls();
  night.failed = env.failed();
  count();
  night.key = fake.keys[kEntry];
  night.out = fake.out;

  return night;
}

TEST(RunFaultsTest, ANightWithAnyOneCallFailing) {
  const Night clean = playNight(0);
  ASSERT_EQ(clean.status, 0) << clean.out;
  ASSERT_EQ(clean.posted, std::vector<int>(kPlays.size(), 1)) << clean.out;
  ASSERT_GT(clean.calls, 0);

  // The nights share nothing, and most of their time goes to the network: several at once.
  std::vector<Night> nights(static_cast<std::size_t>(clean.calls));
  std::atomic<int> next{0};
  std::vector<std::thread> workers(std::clamp(std::thread::hardware_concurrency(), 2u, 16u));
  for (std::thread& worker : workers) {
    worker = std::thread([&] {
      for (int n; (n = next++) < clean.calls;)
        nights[static_cast<std::size_t>(n)] = playNight(n + 1);
    });
  }
  for (std::thread& worker : workers) worker.join();
  int failures = 0;
  for (std::size_t i = 0; i < nights.size() && failures < 5; ++i) {
    const Night& night = nights[i];
    SCOPED_TRACE("call " + std::to_string(i + 1) + " failing: " + night.failed);
    EXPECT_FALSE(night.failed.empty());
    EXPECT_EQ(night.status, 0);
    EXPECT_EQ(night.posted, std::vector<int>(kPlays.size(), 1)) << night.out;
    EXPECT_EQ(night.key, "good-key");
    failures += ::testing::Test::HasFailure() ? 1 : 0;
  }
}

}  // namespace
}  // namespace app
