// Nights played again and again, each time with one more call to the world failing, the Env's
// own calls and those of what it hands out (a file reader, an HTTP hop before it is sent, its
// reply, and its time limit). Whatever fails, every play goes out, none twice unless the reply to
// its post was lost or did not come in time (and then with the same time), the run ends, the key
// and the settings file are kept, and the console says nothing that is not so.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/config.h"
#include "app/run.h"
#include "app/settings_folder.h"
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
  std::string lostBody;
  std::vector<int> posted;                      // how often each of kPlays was posted
  std::vector<std::set<std::string>> playedAt;  // the times each was posted with
  std::vector<int> said;                        // its "Now playing" lines
  std::string key;                              // the key store's entry at the end
  std::optional<std::string> settingsBefore;    // the settings file before and after
  std::optional<std::string> settingsAfter;
  std::string settingsSaved;  // the file the night saves
  std::string out;

  // Whether the post of play `i` whose reply was lost is among its posts.
  bool lost(std::size_t i) const {
    return lostBody.find("\"title\":\"" + kPlays[i] + "\"") != std::string::npos;
  }
  // Each play was posted, and the service's answer to one of its posts came back.
  bool allDelivered() const {
    for (std::size_t i = 0; i < kPlays.size(); ++i) {
      if (posted[i] - (lost(i) ? 1 : 0) < 1) return false;
    }
    return true;
  }
  bool says(std::string_view words) const { return out.find(words) != std::string::npos; }
};

// The nights the sweeps play.
enum class Scene {
  // The DJ signed in before: "One" read live; Network Control goes away, and the history
  // (given with -history), which holds "One" too, gives "Two".
  SavedLiveThenHistory,
  // A first night: the key is asked for, the first one typed is refused, the service is out of
  // reach at the first try; Network Control never answers, and the History folder is found
  // through the registry (or else the Documents folder, where a copy of it lives).
  FirstNightFromHistory,
};

std::optional<std::string> settingsFile(testing_support::FakeEnv& fake) {
  return fake.ReadFile(configPath(fake), kMostSettingsBytes).valueOr(std::nullopt);
}

// The night ends once every play went out and was answered (after the 12th tick at the
// earliest) or at the 150th tick.
Night playNight(Scene scene, int failAt) {
  history::TestFolder home;
  testing_support::FakeEnv fake;
  fake.home = home.path();
  fake.config = home.at("config");
  testing_support::FaultEnv env(fake, failAt);
  const bool first = scene == Scene::FirstNightFromHistory;

  int gets = 0;
  HttpServer service([&gets, first](const RecordedRequest& r) {
    if (r.method == "GET" && first && ++gets == 1) return Reply::with(503, "Busy", "");
    if (r.header("Authorization") != "Bearer good-key") {
      return Reply::with(401, "Unauthorized", R"({"ok":false,"error":"bad key"})");
    }
    if (r.method == "POST") return Reply::with(200, "OK", R"({"ok":true})");
    return Reply::with(200, "OK", R"({"ok":true,"name":"DJ Ann","page":"https://b.app/ann"})");
  });
  network::FakeVirtualDj vdj;
  std::vector<std::string> histories;
  std::vector<std::string> args = {"-site", service.url(), "-port", std::to_string(vdj.port())};
  if (first) {
    fake.input = "bad-key\ngood-key\n";
    vdj.setDown(true);
    fake.registry[{"Software\\VirtualDJ", "HomeFolder"}] = home.at("Registered");
    fake.documents = home.at("Docs");
    histories = {home.at("Registered/History"), home.at("Docs/VirtualDJ/History")};
  } else {
    fake.input = "good-key\n";  // should the key store fail
    saveConfig(fake, {"good-key", service.url(), std::nullopt, ""});
    histories = {home.at("History")};
    args.insert(args.end(), {"-history", histories[0]});
  }
  for (const std::string& folder : histories) {
    EXPECT_EQ(platform::systemEnv().MakeFolders(folder, 0700).message(), "");
  }
  // VirtualDJ logs each play in today's playlist as it goes on air. The file's time is never
  // before the write, as on NTFS and ext4: the test sets whole seconds, so a write between two
  // (the clock moved on by a time-out) takes the next one.
  std::string playlist;
  auto play = [&](const std::string& title, const std::string& artist) {
    const text::Time now = fake.fakeClock().Now();
    const text::Time written = now.nsec == 0 ? now : text::Time::fromUnix(now.sec + 1);
    playlist += "#EXTVDJ:<lastplaytime>" + std::to_string(now.sec) + "</lastplaytime><artist>" +
                artist + "</artist><title>" + title + "</title>\n";
    for (const std::string& folder : histories) {
      const std::string file = history::joinPath({folder, "2025-03-01.m3u"});
      platform::writeFile(file, playlist, 0600);
      history::TestFolder::setModified(file, written);
    }
    vdj.setDeck(1, {true, true, title, artist});
  };

  Night night;
  night.settingsBefore = settingsFile(fake);
  night.settingsSaved = "{\n  \"key\": \"\",\n  \"site\": \"" + service.url() +
                        "\",\n  \"port\": " + std::to_string(vdj.port()) + "\n}";
  auto count = [&] {
    night.posted.assign(kPlays.size(), 0);
    night.playedAt.assign(kPlays.size(), {});
    for (const RecordedRequest& r : service.requests()) {
      if (r.method != "POST") continue;
      for (std::size_t i = 0; i < kPlays.size(); ++i) {
        const std::string title = "\"title\":\"" + kPlays[i] + "\"";
        for (std::size_t at = r.body.find(title); at != std::string::npos;
             at = r.body.find(title, at + 1)) {
          ++night.posted[i];
          const std::string field = "\"playedAt\":\"";
          const std::size_t from = r.body.find(field, at) + field.size();
          night.playedAt[i].insert(r.body.substr(from, r.body.find('"', from) - from));
        }
      }
    }
    night.lostBody = env.lostBody();
  };
  fake.onTick = [&] {
    const int tick = fake.ticks;
    if (tick == 1) play("One", "Ann");
    if (tick == 9) vdj.setDown(true);
    if (tick == 10) play("Two", "Bea");
    if (tick < 12) return;
    count();
    if (night.allDelivered() || tick >= 150) fake.Interrupt();
  };

  night.status = app::run(env, args);
  night.calls = env.calls();
  night.failed = env.failed();
  count();
  night.key = fake.keys[kEntry];
  night.settingsAfter = settingsFile(fake);
  night.out = fake.out;
  night.said.assign(kPlays.size(), 0);
  for (std::size_t i = 0; i < kPlays.size(); ++i) {
    const std::string line = "Now playing: " + kPlays[i] + " ";
    for (std::size_t at = night.out.find(line); at != std::string::npos;
         at = night.out.find(line, at + 1)) {
      ++night.said[i];
    }
  }
  return night;
}

// Plays the clean night and then one night for every call it made, that call failing; several
// at once, since the nights share nothing and most of their time goes to the network.
std::vector<Night> sweep(const Night& clean, const std::function<Night(int)>& play) {
  std::vector<Night> nights(static_cast<std::size_t>(clean.calls));
  std::atomic<int> next{0};
  std::vector<std::thread> workers(std::clamp(std::thread::hardware_concurrency(), 2u, 16u));
  for (std::thread& worker : workers) {
    worker = std::thread([&] {
      for (int n; (n = next++) < clean.calls;) nights[static_cast<std::size_t>(n)] = play(n + 1);
    });
  }
  for (std::thread& worker : workers) worker.join();
  return nights;
}

// What every night must have done, whichever call failed.
void checkNight(const Night& night) {
  EXPECT_FALSE(night.failed.empty());
  // The input can end at the prompt: then there is no night, and the console says why.
  if (night.says("No key could be read: the input has ended.")) {
    EXPECT_EQ(night.status, 1);
    EXPECT_EQ(night.posted, std::vector<int>(kPlays.size(), 0));
    EXPECT_EQ(night.key, "");
    EXPECT_EQ(night.settingsAfter, night.settingsBefore);
    return;
  }
  EXPECT_EQ(night.status, 0);
  for (std::size_t i = 0; i < kPlays.size(); ++i) {
    SCOPED_TRACE(kPlays[i]);
    EXPECT_GE(night.posted[i], 1) << night.out;
    // Sent again only when the answer to its post was lost, and then as the same play.
    EXPECT_LE(night.posted[i], night.lost(i) ? 2 : 1) << night.out;
    EXPECT_EQ(night.playedAt[i].size(), 1u) << night.out;
    // Said once at most, and only once the service took it.
    EXPECT_LE(night.said[i], 1) << night.out;
    if (night.said[i] > 0) {
      EXPECT_GE(night.posted[i] - (night.lost(i) ? 1 : 0), 1);
    }
  }
  // The key is kept, or the console said it could not be.
  if (night.key != "good-key") {
    EXPECT_TRUE(night.says("Couldn't keep your key") || night.says(kMemoryOnly)) << night.out;
  }
  // The settings file is the new one, or the old one and the console said why. (The folder is
  // asked for again at the save; when it names none then, the save is skipped as in a run
  // without one.)
  if (night.settingsAfter != night.settingsSaved && night.failed != "ConfigFolder") {
    EXPECT_EQ(night.settingsAfter, night.settingsBefore);
    EXPECT_TRUE(night.says("Couldn't save your settings") || night.says(kMemoryOnly)) << night.out;
  }
}

TEST(RunFaultsTest, NightsWithAnyOneCallFailing) {
  std::set<std::string> failedKinds;
  for (Scene scene : {Scene::SavedLiveThenHistory, Scene::FirstNightFromHistory}) {
    SCOPED_TRACE(scene == Scene::SavedLiveThenHistory ? "saved, live then history"
                                                      : "first night, from history");
    const Night clean = playNight(scene, 0);
    ASSERT_EQ(clean.status, 0) << clean.out;
    ASSERT_EQ(clean.posted, std::vector<int>(kPlays.size(), 1)) << clean.out;
    ASSERT_EQ(clean.said, std::vector<int>(kPlays.size(), 1)) << clean.out;
    ASSERT_EQ(clean.key, "good-key");
    ASSERT_EQ(clean.settingsAfter, clean.settingsSaved);
    ASSERT_GT(clean.calls, 0);

    const std::vector<Night> nights = sweep(clean, [scene](int n) { return playNight(scene, n); });
    int failures = 0;
    for (std::size_t i = 0; i < nights.size() && failures < 5; ++i) {
      SCOPED_TRACE("call " + std::to_string(i + 1) + " failing: " + nights[i].failed);
      failedKinds.insert(nights[i].failed);
      checkNight(nights[i]);
      failures += ::testing::Test::HasFailure() ? 1 : 0;
    }
  }

  // Asked for help, the run writes only the usage: nothing else to lose when that fails.
  testing_support::FakeEnv fake;
  testing_support::FaultEnv env(fake, 1);
  EXPECT_EQ(app::run(env, {"-h"}), 0);
  EXPECT_EQ(fake.err, "");
  failedKinds.insert(env.failed());

  // Every kind of call the Env has, a lost reply and a time-out, failed in some night.
  const std::set<std::string> kinds = {"ReadFile",
                                       "ReplaceWholeFile",
                                       "MakeFolders",
                                       "StatusOf",
                                       "ListFolder",
                                       "OpenFile",
                                       "size",
                                       "ReadAt",
                                       "GetEnv",
                                       "HomeFolder",
                                       "ConfigFolder",
                                       "DocumentsFolder",
                                       "UserRegistryText",
                                       "ReadKey",
                                       "ReplaceKey",
                                       "RemoveKey",
                                       "exchange",
                                       "reply",
                                       "timeout",
                                       "Sleep",
                                       "Next",
                                       "WriteOut",
                                       "WriteErr",
                                       "ReadIn",
                                       "HideTyping",
                                       "HoldConsoleSteady",
                                       "ClaimOnlyCopy"};
  std::vector<std::string> missing;
  std::set_difference(kinds.begin(), kinds.end(), failedKinds.begin(), failedKinds.end(),
                      std::back_inserter(missing));
  EXPECT_EQ(missing, std::vector<std::string>{});
}

}  // namespace
}  // namespace app
