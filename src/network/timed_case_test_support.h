#pragma once

// Timed cases that drive a NetworkWatcher against a FakeVirtualDj on a fake clock, as the
// poll-and-send loop would, and check what each tick gives.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/live_case_test_support.h"
#include "music/track.h"
#include "network/fake_vdj_test_support.h"
#include "network/network_watcher.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"

namespace network {

// The scenes of core::Tick, with words for what fails: "3!" deck 3's "loaded" query fails,
// "sandbox!" the sandbox query fails, "down" every query fails. Automix's songs are the
// stand-in's, read as the watcher reads them: "auto:A,,C" has an empty second title.
using core::LiveCase;
using core::Tick;

inline void applyScene(FakeVirtualDj& vdj, const std::string& scene) {
  vdj.reset();
  std::istringstream words(scene);
  std::string w;
  while (words >> w) {
    if (w == "sandbox") {
      vdj.setSandbox(true);
    } else if (w == "sandbox!") {
      vdj.failScript("sandbox");
    } else if (w == "down") {
      vdj.setDown(true);
    } else if (w.rfind("auto:", 0) == 0) {
      std::vector<FakeSong> songs;
      std::string rest = w.substr(5);
      if (!rest.empty()) {
        std::istringstream items(rest);
        std::string item;
        while (std::getline(items, item, ',')) {
          auto [title, artist] = core::splitSong(item);
          songs.push_back({title, artist});
        }
        if (rest.back() == ',') songs.push_back({});
      }
      vdj.setAutomix(true, songs);
    } else if (w.size() >= 2 && w[0] >= '1' && w[0] <= '4') {
      const int n = w[0] - '0';
      if (w[1] == '!') {
        vdj.failScript("deck " + std::to_string(n) + " loaded");
        continue;
      }
      auto [title, artist] = core::splitSong(w.substr(2));
      vdj.setDeck(n, FakeDeck{true, w[1] == '+', title, artist});
    } else {
      ADD_FAILURE() << "unknown word in scene: " << w;
    }
  }
}

// Runs one case as the loop would: at each tick Available, then Poll, then TakeUpNext after a
// poll without error.
inline void runTimedCase(const LiveCase& c) {
  SCOPED_TRACE("case: " + c.name);
  FakeVirtualDj vdj;
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  const text::Time start = clock.Now();
  NetworkWatcher w({vdj.port()}, "", env);
  for (const Tick& t : c.ticks) {
    SCOPED_TRACE("tick at " + std::to_string(t.at) + " s: " + t.scene);
    applyScene(vdj, t.scene);
    clock.Set(start + std::chrono::seconds(t.at));
    std::string poll;
    std::string next;
    if (!w.Available()) {
      poll = "unavailable";
    } else {
      platform::Result<std::optional<music::Track>> got = w.Poll();
      if (!got.ok()) {
        poll = "error";
      } else {
        poll = got.value()
                   ? core::describeList(std::vector<music::Track>{*got.value()}, true, start)
                   : "";
        next = core::describeList(w.TakeUpNext(), false, start);
      }
    }
    EXPECT_EQ(poll, t.poll);
    EXPECT_EQ(next, t.next);
    EXPECT_LE(vdj.takeScripts().size(), 29u);
  }
}

}  // namespace network
