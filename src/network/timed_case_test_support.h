#pragma once

// Timed scripts that drive a NetworkWatcher against a FakeVirtualDj on a fake clock, as the
// poll-and-send loop would, and check what each tick gives.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "music/track.h"
#include "network/fake_vdj_test_support.h"
#include "network/network_watcher.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"

namespace network {

// Timed scripts for the watcher: what VirtualDJ shows at each tick and what the tick must give.
//
// A scene is a list of words: "1+Title/Artist" deck 1 loaded and audible, "2-Title" deck 2
// loaded and silent (the artist is optional), "3!" deck 3's "loaded" query fails,
// "auto:A,B/X,C" automix on with those songs (an empty name is an empty title), "sandbox"
// sandbox on, "sandbox!" the sandbox query fails, "down" every query fails. Decks left out are
// empty; automix is off unless named.
struct Tick {
  int at;  // seconds from the start of the case
  std::string scene;
  std::string poll;  // "" nothing, "A/X@0" the track reported with its time, "error",
                     // "unavailable" when Available is false and no poll runs
  std::string next;  // "" absent, "[]" present and empty, "A,B/X" the list
};

struct TimedCase {
  std::string name;
  std::vector<Tick> ticks;
  std::string recent = "*";  // the watcher's recent list after the last tick; "*" unchecked
};

inline std::pair<std::string, std::string> splitSong(const std::string& s) {
  const std::size_t slash = s.find('/');
  if (slash == std::string::npos) return {s, ""};
  return {s.substr(0, slash), s.substr(slash + 1)};
}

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
          auto [title, artist] = splitSong(item);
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
      auto [title, artist] = splitSong(w.substr(2));
      vdj.setDeck(n, FakeDeck{true, w[1] == '+', title, artist});
    } else {
      ADD_FAILURE() << "unknown word in scene: " << w;
    }
  }
}

inline std::string describeList(const music::TrackList& list, bool withTime, text::Time start) {
  if (!list) return "";
  if (list->empty()) return "[]";
  std::string out;
  for (const music::Track& t : *list) {
    if (!out.empty()) out += ",";
    out += t.Title;
    if (!t.Artist.empty()) out += "/" + t.Artist;
    if (withTime) {
      out +=
          "@" + std::to_string(
                    std::chrono::duration_cast<std::chrono::seconds>(t.PlayedAt - start).count());
    } else if (!t.PlayedAt.isZero()) {
      out += "@set";  // up-next tracks carry no time
    }
  }
  return out;
}

inline std::string describeRecent(const std::vector<music::Track>& recent) {
  std::string out;
  for (const music::Track& t : recent) out += (out.empty() ? "" : ",") + t.Title;
  return out;
}

// Runs one case as the loop would: at each tick Available, then Poll, then TakeUpNext after a
// poll without error.
inline void runTimedCase(const TimedCase& c) {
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
      platform::Result<music::TrackList> got = w.Poll();
      if (!got.ok()) {
        poll = "error";
      } else {
        poll = describeList(got.value(), true, start);
        next = describeList(w.TakeUpNext(), false, start);
      }
    }
    EXPECT_EQ(poll, t.poll);
    EXPECT_EQ(next, t.next);
    EXPECT_LE(vdj.takeScripts().size(), 29u);
  }
  if (c.recent != "*") {
    EXPECT_EQ(describeRecent(w.recent()), c.recent);
  }
}

}  // namespace network
