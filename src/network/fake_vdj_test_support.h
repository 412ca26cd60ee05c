#pragma once

// A small VirtualDJ for the watcher's tests and benchmark: real HTTP on 127.0.0.1 through
// testing_support::HttpServer, answering Network Control scripts from decks, automix and
// sandbox that the test sets between polls (it speaks HTTP/1.0 and closes each connection, as
// the plug-in does). It records every script it was sent, decoded, and every request as it
// came.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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
  FakeVirtualDj()
      : server_([this](const testing_support::RecordedRequest& r) { return serve(r); }) {}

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
    testing_support::Reply reply = testing_support::Reply::with(status, reason);
    reply.version = "HTTP/1.0";
    setReply(script, std::move(reply));
  }
  // Answers this exact script with `reply` instead of its usual answer, once past the password.
  void setReply(const std::string& script, testing_support::Reply reply) {
    std::lock_guard<std::mutex> lock(mu_);
    replies_[script] = std::move(reply);
  }
  // Every request is closed unanswered while set, as when VirtualDJ stops answering.
  void setDown(bool down) {
    std::lock_guard<std::mutex> lock(mu_);
    down_ = down;
  }
  // Answers 401 Unauthorized unless the request carries "Authorization: Bearer <password>";
  // an empty password lets every request in.
  void setPassword(std::string password) {
    std::lock_guard<std::mutex> lock(mu_);
    password_ = std::move(password);
  }
  // The answer to "get_clock", "09:18 AM" unless set.
  void setClock(std::string clock) {
    std::lock_guard<std::mutex> lock(mu_);
    clock_ = std::move(clock);
  }
  // Forgets decks, automix, sandbox and the replies set for scripts.
  void reset() {
    std::lock_guard<std::mutex> lock(mu_);
    decks_.clear();
    songs_.clear();
    automixOn_ = sandbox_ = down_ = false;
    replies_.clear();
  }

  // The scripts received since the last call, in order.
  std::vector<std::string> takeScripts() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(scripts_, {});
  }
  // The requests received since the last call, in order, as they came (headers and all).
  std::vector<testing_support::RecordedRequest> takeRequests() {
    std::vector<testing_support::RecordedRequest> requests = server_.requests();
    server_.ClearRequests();
    return requests;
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
    if (!password_.empty() && request.header("Authorization") != "Bearer " + password_) {
      return status(reply, 401, "Unauthorized");
    }
    if (down_) {
      reply.raw = "";
      return reply;
    }
    if (auto r = replies_.find(script); r != replies_.end()) return r->second;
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
    if (script == "get_clock") return clock_;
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
  std::string clock_ = "09:18 AM";
  std::map<std::string, testing_support::Reply> replies_;
  std::string password_;
  std::vector<std::string> scripts_;
  // Last, so that it stops serving before the state above goes away.
  testing_support::HttpServer server_;
};

}  // namespace network
