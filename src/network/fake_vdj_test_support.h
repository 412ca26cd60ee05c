#pragma once

// A small VirtualDJ for the watcher's tests: real HTTP on 127.0.0.1 through
// testing_support::HttpServer, answering Network Control scripts from decks, automix and
// sandbox that the test sets between polls. It records every script it was sent, decoded.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "history/track.h"
#include "network/network_watcher.h"
#include "platform/fake_clock.h"
#include "testing/http_server.h"

namespace network {

struct FakeDeck {
  bool loaded = false;
  bool audible = false;
  std::string title;
  std::string artist;
};

struct FakeSong {
  std::string title;
  std::string artist;
};

class FakeVirtualDj {
 public:
  FakeVirtualDj() : server_([this](const testing_support::RecordedRequest& r) { return serve(r); }) {}

  int port() const { return server_.port(); }

  void setDeck(int n, FakeDeck deck) {
    std::lock_guard<std::mutex> lock(mu_);
    decks_[n] = std::move(deck);
  }
  void setAutomix(bool on, std::vector<FakeSong> songs) {
    std::lock_guard<std::mutex> lock(mu_);
    automixOn_ = on;
    songs_ = std::move(songs);
  }
  void setSandbox(bool on) {
    std::lock_guard<std::mutex> lock(mu_);
    sandbox_ = on;
  }
  // Answers this exact script with the given status (and reason) instead of its usual answer.
  void failScript(const std::string& script, int status = 503,
                  const std::string& reason = "Service Unavailable") {
    std::lock_guard<std::mutex> lock(mu_);
    failures_[script] = {status, reason};
  }
  // Every script fails with 503 while set, as when VirtualDJ stops answering.
  void setDown(bool down) {
    std::lock_guard<std::mutex> lock(mu_);
    down_ = down;
  }
  // Forgets decks, automix, sandbox and failures.
  void reset() {
    std::lock_guard<std::mutex> lock(mu_);
    decks_.clear();
    songs_.clear();
    automixOn_ = sandbox_ = down_ = false;
    failures_.clear();
  }

  // The scripts received since the last call, in order.
  std::vector<std::string> takeScripts() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(scripts_, {});
  }

  // Reads a query component back: "+" is a space, "%XX" a byte.
  static std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') {
        out += ' ';
      } else if (s[i] == '%' && i + 2 < s.size()) {
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += s[i];
      }
    }
    return out;
  }

 private:
  testing_support::Reply serve(const testing_support::RecordedRequest& request) {
    const std::string prefix = "/query?script=";
    std::lock_guard<std::mutex> lock(mu_);
    testing_support::Reply reply;
    reply.version = "HTTP/1.0";  // as the plug-in speaks, one connection per query
    if (request.target.rfind(prefix, 0) != 0) return status(reply, 404, "Not Found");
    const std::string script = unescape(request.target.substr(prefix.size()));
    scripts_.push_back(script);
    if (down_) return status(reply, 503, "Service Unavailable");
    if (auto f = failures_.find(script); f != failures_.end()) {
      return status(reply, f->second.first, f->second.second);
    }
    reply.body = answer(script);
    return reply;
  }

  static testing_support::Reply status(testing_support::Reply reply, int code,
                                       const std::string& reason) {
    reply.status = code;
    reply.reason = reason;
    return reply;
  }

  std::string answer(const std::string& script) const {
    auto yesNo = [](bool b) { return std::string(b ? "yes" : "no"); };
    if (script == "get_clock") return "09:18 AM";
    if (script == "sandbox") return yesNo(sandbox_);
    if (script == "automix") return yesNo(automixOn_);
    for (int n = 1; n <= 4; ++n) {
      const std::string prefix = "deck " + std::to_string(n) + " ";
      if (script.rfind(prefix, 0) != 0) continue;
      const std::string verb = script.substr(prefix.size());
      FakeDeck d;
      if (auto it = decks_.find(n); it != decks_.end()) d = it->second;
      if (verb == "loaded") return yesNo(d.loaded);
      if (verb == "is_audible") return yesNo(d.loaded && d.audible);
      if (verb == "get_loaded_song 'title'") return d.loaded ? d.title : "";
      if (verb == "get_loaded_song 'artist'") return d.loaded ? d.artist : "";
    }
    for (const char* field : {"title", "artist"}) {
      const std::string base = std::string("get_automix_song '") + field + "'";
      if (script.rfind(base, 0) != 0) continue;
      std::size_t position = 1;
      if (script.size() > base.size()) position = std::stoul(script.substr(base.size() + 1));
      if (position < 1 || position > songs_.size()) return "";
      const FakeSong& s = songs_[position - 1];
      return field == std::string("title") ? s.title : s.artist;
    }
    return "error:-2147467259";
  }

  std::mutex mu_;
  std::map<int, FakeDeck> decks_;
  bool automixOn_ = false;
  std::vector<FakeSong> songs_;
  bool sandbox_ = false;
  bool down_ = false;
  std::map<std::string, std::pair<int, std::string>> failures_;
  std::vector<std::string> scripts_;
  // Last, so that it stops serving before the state above goes away.
  testing_support::HttpServer server_;
};

// Timed scripts for the watcher: what VirtualDJ shows at each tick and what the tick must give.
//
// A scene is a list of words: "1+Title/Artist" deck 1 loaded and audible, "2-Title" deck 2
// loaded and silent (the artist is optional), "3!" deck 3's "loaded" query fails,
// "auto:A,B/X,C" automix on with those songs (an empty name is an empty title), "sandbox"
// sandbox on, "sandbox!" the sandbox query fails, "down" every query fails. Decks left out are
// empty; automix is off unless named.
struct Tick {
  int at;             // seconds from the start of the case
  std::string scene;
  std::string poll;   // "" nothing, "A/X@0" the track reported with its time, "error",
                      // "unavailable" when Available is false and no poll runs
  std::string next;   // "" absent, "[]" present and empty, "A,B/X" the list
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

inline std::string describeList(const history::TrackList& list, bool withTime,
                                text::Time start) {
  if (!list) return "";
  if (list->empty()) return "[]";
  std::string out;
  for (const history::Track& t : *list) {
    if (!out.empty()) out += ",";
    out += t.Title;
    if (!t.Artist.empty()) out += "/" + t.Artist;
    if (withTime) {
      out += "@" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                      t.PlayedAt - start).count());
    } else if (!t.PlayedAt.isZero()) {
      out += "@set";  // up-next tracks carry no time
    }
  }
  return out;
}

inline std::string describeRecent(const std::vector<history::Track>& recent) {
  std::string out;
  for (const history::Track& t : recent) out += (out.empty() ? "" : ",") + t.Title;
  return out;
}

// Runs one case as the loop would: at each tick Available, then Poll, then TakeUpNext after a
// poll without error.
inline void runTimedCase(const TimedCase& c) {
  SCOPED_TRACE("case: " + c.name);
  FakeVirtualDj vdj;
  platform::FakeClock clock;
  const text::Time start = clock.Now();
  NetworkWatcher w(vdj.port(), "", clock);
  for (const Tick& t : c.ticks) {
    SCOPED_TRACE("tick at " + std::to_string(t.at) + " s: " + t.scene);
    applyScene(vdj, t.scene);
    clock.Set(start + std::chrono::seconds(t.at));
    std::string poll;
    std::string next;
    if (!w.Available()) {
      poll = "unavailable";
    } else {
      platform::Result<history::TrackList> got = w.Poll();
      if (got.error) {
        poll = "error";
        EXPECT_FALSE(got.value) << "a failed poll returns no list";
      } else {
        poll = describeList(got.value, true, start);
        next = describeList(w.TakeUpNext(), false, start);
      }
    }
    EXPECT_EQ(poll, t.poll);
    EXPECT_EQ(next, t.next);
    EXPECT_LE(vdj.takeScripts().size(), 29u);
  }
  if (c.recent != "*") {
    EXPECT_EQ(describeRecent(w.recent), c.recent);
  }
}

}  // namespace network
