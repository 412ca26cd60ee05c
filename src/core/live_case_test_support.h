#pragma once

// Timed cases of live reading: what the decks show at each poll and what the poll must give, as
// a text that reads like the DJ's night. The rules' own tables run them on core::OnAir and
// core::UpNext; the network tables run them against a VirtualDJ stand-in.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/deck.h"
#include "core/on_air.h"
#include "core/up_next.h"
#include "music/track.h"
#include "text/time.h"

namespace core {

// A scene is a list of words: "1+Title/Artist" deck 1 loaded and audible, "2-Title" deck 2
// loaded and silent (the artist is optional), "auto:A,B/X,C" automix on with those songs,
// "sandbox" sandbox on. Decks left out are empty; automix is off unless named. The tables of the
// network room add words for queries that fail.
struct Tick {
  int at;  // seconds from the start of the case
  std::string scene;
  std::string poll;  // "" nothing, "A/X@0" the track reported with its time, and in the
                     // network room "error" or "unavailable"
  std::string next;  // "" absent, "[]" present and empty, "A,B/X" the list
};

struct LiveCase {
  std::string name;
  std::vector<Tick> ticks;
  std::string recent = "*";  // the titles of the recent plays after the last tick; "*" unchecked
};

inline std::pair<std::string, std::string> splitSong(const std::string& s) {
  const std::size_t slash = s.find('/');
  if (slash == std::string::npos) return {s, ""};
  return {s.substr(0, slash), s.substr(slash + 1)};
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

inline std::string describeTitles(const std::vector<music::Track>& tracks) {
  std::string out;
  for (const music::Track& t : tracks) out += (out.empty() ? "" : ",") + t.Title;
  return out;
}

// The snapshot that a poll reads from the scene: decks 1 to 4 (a deck not named is read as
// empty), and automix's songs when it names any.
inline DeckSnapshot snapshotOf(const std::string& scene) {
  DeckSnapshot s;
  for (int n = 1; n <= 4; ++n) s.decks.push_back(deckState{n, false, {}});
  std::istringstream words(scene);
  std::string w;
  while (words >> w) {
    if (w == "sandbox") {
      s.sandbox = true;
    } else if (w.rfind("auto:", 0) == 0) {
      std::vector<music::Track> songs;
      std::istringstream items(w.substr(5));
      for (std::string item; std::getline(items, item, ',');) {
        auto [title, artist] = splitSong(item);
        songs.push_back({title, artist, text::Time{}});
      }
      if (!songs.empty()) s.automix = songs;
    } else if (w.size() >= 2 && w[0] >= '1' && w[0] <= '4' && (w[1] == '+' || w[1] == '-')) {
      auto [title, artist] = splitSong(w.substr(2));
      s.decks[static_cast<std::size_t>(w[0] - '1')] =
          deckState{w[0] - '0', w[1] == '+', {title, artist, text::Time{}}};
    } else {
      ADD_FAILURE() << "unknown word in scene: " << w;
    }
  }
  // In sandbox mode nothing else is read.
  if (s.sandbox) return DeckSnapshot{true, {}, std::nullopt};
  return s;
}

// Runs one case as the network watcher does, at each tick: the up-next step, the on-air update,
// then the hand-over of the due up-next list. A scene "gone" is a tick without a poll (Network
// Control does not answer). The time of day and the steady reading move together.
inline void runLiveCase(const LiveCase& c) {
  SCOPED_TRACE("case: " + c.name);
  const text::Time wallStart = text::Time::fromUnix(1767304800);  // 2026-01-01 22:00 UTC
  const text::Time steadyStart = text::Time::fromUnix(5000);
  OnAir onAir;
  UpNext upNext;
  for (const Tick& t : c.ticks) {
    SCOPED_TRACE("tick at " + std::to_string(t.at) + " s: " + t.scene);
    std::string poll;
    std::string next;
    if (t.scene != "gone") {
      const DeckSnapshot snapshot = snapshotOf(t.scene);
      const text::Time steady = steadyStart + std::chrono::seconds(t.at);
      upNext.Step(snapshot, onAir, steady);
      const std::optional<music::Track> played =
          onAir.Update(snapshot, wallStart + std::chrono::seconds(t.at), steady);
      if (played) poll = describeList(std::vector<music::Track>{*played}, true, wallStart);
      next = describeList(upNext.Take(steady), false, wallStart);
    }
    EXPECT_EQ(poll, t.poll);
    EXPECT_EQ(next, t.next);
  }
  if (c.recent != "*") {
    EXPECT_EQ(describeTitles(onAir.recent()), c.recent);
  }
}

}  // namespace core
