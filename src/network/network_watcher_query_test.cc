#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "network/fake_vdj_test_support.h"
#include "network/network_watcher.h"
#include "platform/http_transport.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"
#include "testing/http_server.h"

namespace network {
namespace {

using testing_support::HttpServer;
using testing_support::RecordedRequest;
using testing_support::Reply;
using PortAnswer = NetworkWatcher::PortAnswer;

TEST(QueryUrlTest, EscapesTheScript) {
  EXPECT_EQ(queryUrl(8080, "deck 1 loaded"), "http://127.0.0.1:8080/query?script=deck+1+loaded");
  EXPECT_EQ(queryUrl(80, "deck 1 get_loaded_song 'title'"),
            "http://127.0.0.1:80/query?script=deck+1+get_loaded_song+%27title%27");
}

// A server that gives every request the same reply.
class QueryTest : public ::testing::Test {
 protected:
  void serve(Reply reply) {
    server_.emplace([reply](const RecordedRequest&) { return reply; });
    watch(server_->port());
  }
  // A new watcher on the port.
  void watch(int64_t port) { watcher_.emplace(std::vector<int64_t>{port}, "", env_); }
  Reply ok(std::string body) {
    Reply r;
    r.version = "HTTP/1.0";
    r.body = std::move(body);
    return r;
  }

  platform::FakeClock clock_;
  testing_support::FakeEnv env_{clock_};
  std::optional<NetworkWatcher> watcher_;
  std::optional<HttpServer> server_;
};

// The track on air on deck 1, read by two polls 20 s apart: the title confirmed, or the error.
platform::Result<std::optional<music::Track>> confirmDeck1(NetworkWatcher& w,
                                                           platform::FakeClock& clock) {
  if (!w.Available()) return platform::Error("no clock");
  if (const auto first = w.Poll(); !first.ok()) return first.error();
  clock.Advance(std::chrono::seconds(20));
  return w.Poll();
}

// Every query is a GET without a body, its script escaped in the address, and its answer is
// read trimmed.
TEST_F(QueryTest, SendsTheEscapedScriptAndTrimsTheAnswer) {
  FakeVirtualDj vdj;
  vdj.setDeck(1, FakeDeck{true, true, "Blue Monday", "New Order"});
  vdj.setReply("deck 1 get_loaded_song 'title'", ok("  Blue Monday\r\n"));
  NetworkWatcher w({vdj.port()}, "", env_);
  const auto got = confirmDeck1(w, clock_);
  ASSERT_TRUE(got.ok()) << got.error().message();
  ASSERT_TRUE(got.value());
  EXPECT_EQ(got.value()->Title, "Blue Monday");
  const auto requests = vdj.takeRequests();
  ASSERT_GE(requests.size(), 5u);
  EXPECT_EQ(requests[4].target, "/query?script=deck+1+get_loaded_song+%27title%27");
  for (const RecordedRequest& r : requests) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.body, "");
    EXPECT_FALSE(r.header("Content-Length"));
  }
}

// The password goes only to a port that answered 401 to a "get_clock" without it, exactly as
// given, and only while that port answers as Network Control does.
TEST_F(QueryTest, ThePasswordGoesOnlyToAPortThatAsksForIt) {
  // A port that answers 401 to a request without Authorization while `now` is a 200, and `now`
  // to every other request: `now` to "get_clock", and Network Control's "no" to the rest.
  std::mutex mu;
  Reply now;
  auto set = [&](Reply r) {
    std::lock_guard<std::mutex> lock(mu);
    now = std::move(r);
  };
  HttpServer vdj([&](const RecordedRequest& r) {
    std::lock_guard<std::mutex> lock(mu);
    if (now.status != 200) return now;
    if (!r.header("Authorization")) return Reply::with(401, "Unauthorized");
    return r.target == "/query?script=get_clock" ? now : Reply::with(200, "OK", "no");
  });
  // The Authorization header of each request since the last call, "" for none.
  auto sent = [&vdj] {
    std::vector<std::string> out;
    for (const RecordedRequest& r : vdj.requests()) {
      out.push_back(r.header("Authorization").value_or(""));
    }
    vdj.ClearRequests();
    return out;
  };
  using Sent = std::vector<std::string>;

  // A page on the port never gets it, nor does a Network Control without a password.
  for (const Reply& other : {Reply::with(200, "OK", "<html><body>Now Playing</body></html>"),
                             Reply::with(200, "OK", "21:18")}) {
    SCOPED_TRACE(other.body);
    HttpServer page([other](const RecordedRequest&) { return other; });
    NetworkWatcher w({page.port()}, "secret", env_);
    w.Available();
    w.Poll();
    EXPECT_GE(page.requests().size(), 2u);
    for (const RecordedRequest& r : page.requests()) EXPECT_FALSE(r.header("Authorization"));
  }

  // A 401 port gets it, byte for byte, and then with every query.
  for (const std::string password : {"secret", " two words ", "p\xC3\xA4ss"}) {
    SCOPED_TRACE("password \"" + password + "\"");
    set(Reply::with(200, "OK", "21:18"));
    NetworkWatcher w({vdj.port()}, password, env_);
    EXPECT_TRUE(w.Available());
    const std::vector<RecordedRequest> requests = vdj.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].header("Authorization"));
    EXPECT_NE(requests[1].raw.find("\r\nAuthorization: Bearer " + password + "\r\n"),
              std::string::npos)
        << requests[1].raw;
    vdj.ClearRequests();
  }
  NetworkWatcher w({vdj.port()}, "secret", env_);
  NetworkWatcher none({vdj.port()}, "", env_);
  ASSERT_TRUE(w.Available());
  EXPECT_EQ(sent(), (Sent{"", "Bearer secret"}));
  ASSERT_TRUE(w.Available());
  ASSERT_TRUE(w.Poll().ok());
  // "get_clock", "sandbox", the four decks' "loaded" and "automix".
  EXPECT_EQ(sent(), Sent(7, "Bearer secret"));
  EXPECT_FALSE(none.Available());
  EXPECT_EQ(none.reports()[0].answer, PortAnswer::Password);
  EXPECT_EQ(sent(), Sent{""});

  // The port answers 200 without a clock: it gets the password no more, whatever it says next.
  set(Reply::with(200, "OK", "<html><body>Now Playing</body></html>"));
  EXPECT_FALSE(w.Available());
  EXPECT_EQ(w.reports()[0].answer, PortAnswer::Other);
  EXPECT_EQ(sent(), Sent{"Bearer secret"});
  for (const Reply& next : {Reply::with(401, "Unauthorized"), Reply::with(200, "OK", "21:18")}) {
    set(next);
    EXPECT_FALSE(w.Available());
    EXPECT_EQ(w.reports()[0].answer, PortAnswer::Other);
    EXPECT_EQ(sent(), Sent{""});
  }
}

// Any status but 200 fails the query, with the status in the error: the poll's error when it is
// the answer to "sandbox", and no clock when it is the answer to "get_clock". An error answer
// with status 200 is an answer.
TEST_F(QueryTest, AnyStatusBut200Fails) {
  struct Case {
    int status;
    std::string reason;
    std::string body;
    std::string error;  // "" for none
  };
  const Case cases[] = {
      {204, "No Content", "", "VirtualDJ said 204 No Content"},
      {201, "Created", "yes", "VirtualDJ said 201 Created"},
      {401, "Unauthorized", "Unauthorized", "VirtualDJ said 401 Unauthorized"},
      {503, "Service Unavailable", "busy", "VirtualDJ said 503 Service Unavailable"},
      {200, "OK", "error:-2147467259", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Reply r = ok(c.body);
    r.status = c.status;
    r.reason = c.reason;
    FakeVirtualDj vdj;
    vdj.setReply("sandbox", r);
    NetworkWatcher w({vdj.port()}, "", env_);
    ASSERT_TRUE(w.Available());
    const platform::Result<std::optional<music::Track>> polled = w.Poll();
    EXPECT_EQ(polled.error().message(), c.error);
    EXPECT_EQ(polled.ok(), c.error.empty());
    // An answer to "sandbox" that is not "yes" lets the decks be read.
    const std::vector<std::string> scripts = vdj.takeScripts();
    EXPECT_EQ(scripts.size(), c.error.empty() ? 7u : 2u);

    if (c.status == 200) continue;
    vdj.setReply("get_clock", r);
    EXPECT_FALSE(w.Available());
    EXPECT_EQ(w.reports()[0].answer, c.status == 401 ? PortAnswer::Password : PortAnswer::Other);
  }
}

TEST_F(QueryTest, ReadsAtMost4096BytesAndTrimsAfterwards) {
  // The space at byte 4096 ends what is read, and the trim then takes it off.
  FakeVirtualDj vdj;
  vdj.setDeck(1, FakeDeck{true, true, "Long", ""});
  vdj.setReply("deck 1 get_loaded_song 'title'",
               ok(std::string(4095, 'x') + " " + std::string(1000, 'y')));
  NetworkWatcher w({vdj.port()}, "", env_);
  const auto got = confirmDeck1(w, clock_);
  ASSERT_TRUE(got.ok()) << got.error().message();
  ASSERT_TRUE(got.value());
  EXPECT_EQ(got.value()->Title, std::string(4095, 'x'));
}

// The client is made by the first query, and serves every query after it.
TEST_F(QueryTest, OneClientForEveryQuery) {
  // Counts the HTTP transports made: one per client.
  class Counting : public platform::EnvWrapper {
   public:
    using EnvWrapper::EnvWrapper;
    std::unique_ptr<platform::HttpTransport> NewHttpTransport() override {
      ++made;
      return EnvWrapper::NewHttpTransport();
    }
    int made = 0;
  };
  serve(ok("09:18 AM"));
  Counting env(env_);
  NetworkWatcher w({server_->port()}, "", env);
  EXPECT_EQ(env.made, 0);
  ASSERT_TRUE(w.Available());
  ASSERT_TRUE(w.Available());
  w.Poll();
  EXPECT_EQ(env.made, 1);
  ASSERT_EQ(server_->requests().size(), 3u);  // "get_clock" twice, "sandbox"
  EXPECT_EQ(server_->requests()[1].target, "/query?script=get_clock");
}

// A port that wanted a password and then stops answering is silent, not a Network Control
// that wants a password.
TEST_F(QueryTest, NothingListening) {
  {
    HttpServer gone([](const RecordedRequest&) { return Reply::with(401, "Unauthorized"); });
    watch(gone.port());
    EXPECT_FALSE(watcher_->Available());
    EXPECT_EQ(watcher_->reports()[0].answer, PortAnswer::Password);
  }
  const auto start = platform::systemEnv().clock().Steady();
  EXPECT_FALSE(watcher_->Available());
  EXPECT_EQ(watcher_->reports()[0].answer, PortAnswer::Silent);
  EXPECT_LT(platform::systemEnv().clock().Steady() - start, std::chrono::milliseconds(3000));
}

TEST_F(QueryTest, PortOutOfRangeSendsNothing) {
  serve(ok("09:18 AM"));
  // server port + 65536 would reach the server if the number were cut to 16 bits.
  for (int64_t port : {int64_t{-1}, int64_t{0}, int64_t{65536}, server_->port() + int64_t{65536},
                       int64_t{1} << 40}) {
    SCOPED_TRACE(port);
    watch(port);
    EXPECT_FALSE(watcher_->Available());
    EXPECT_EQ(watcher_->reports()[0].answer, PortAnswer::Silent);
    EXPECT_EQ(watcher_->Poll().error().message(), "Get \"http://127.0.0.1:" + std::to_string(port) +
                                                      "/query?script=sandbox\": invalid port " +
                                                      std::to_string(port));
  }
  EXPECT_EQ(server_->connections(), 0);
}

// What answers "get_clock" with status 200: the plug-in's clock in its shapes, and other programs
// that serve HTTP on the same port.
TEST_F(QueryTest, OnlyAClockIsNetworkControl) {
  auto page = [this](int status, std::string reason, std::string type, std::string body) {
    Reply r = ok(std::move(body));
    r.status = status;
    r.reason = std::move(reason);
    r.version = "HTTP/1.1";
    r.headers = {{"Content-Type", std::move(type)}};
    return r;
  };
  // A redirect is not followed, here or anywhere: the server sees one request.
  Reply redirect = page(302, "Found", "text/plain", "09:18 AM");
  redirect.headers.emplace_back("Location", "/query?script=get_clock&again=1");
  struct Case {
    const char* name;
    Reply reply;
    PortAnswer want;
  };
  const Case cases[] = {
      {"12-hour clock", ok("09:18 AM"), PortAnswer::Clock},
      {"12-hour clock without the leading zero", ok("9:18 PM\r\n"), PortAnswer::Clock},
      {"24-hour clock", ok("21:18"), PortAnswer::Clock},
      {"with seconds", ok("21:18:05"), PortAnswer::Clock},
      {"a now-playing tool's page",
       page(200, "OK", "text/html",
            "<!DOCTYPE html>\n<html><head><title>Now Playing</title></head>"
            "<body><div id=\"track\"></div></body></html>\n"),
       PortAnswer::Other},
      {"a JSON service",
       page(200, "OK", "application/json", "{\"status\":\"ok\",\"time\":\"21:18\"}"),
       PortAnswer::Other},
      {"Danish", ok("21.18.05"), PortAnswer::Clock},
      {"Canadian French", ok("21 h 18"), PortAnswer::Clock},
      {"Persian digits", ok("\xDB\xB2\xDB\xB1:\xDB\xB1\xDB\xB8"), PortAnswer::Clock},
      {"an empty answer", ok(""), PortAnswer::Clock},
      {"a long text", ok("Welcome to the streaming server. Nothing is playing at 21:18."),
       PortAnswer::Other},
      {"a plain yes", ok("yes"), PortAnswer::Other},
      {"a page not found", page(404, "Not Found", "text/html", "<h1>Not Found</h1>"),
       PortAnswer::Other},
      {"a server fault", page(500, "Internal Server Error", "text/plain", "oops"),
       PortAnswer::Other},
      {"a password wanted", page(401, "Unauthorized", "text/plain", ""), PortAnswer::Password},
      {"a redirect", redirect, PortAnswer::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.reply);
    EXPECT_EQ(watcher_->Available(), c.want == PortAnswer::Clock);
    ASSERT_EQ(watcher_->reports().size(), 1u);
    EXPECT_EQ(watcher_->reports()[0].answer, c.want);
    EXPECT_EQ(watcher_->reports()[0].port, server_->port());
    EXPECT_EQ(server_->requests().size(), 1u);
  }
}

// Every clock counts once the decks answer as Network Control does; a program that answers
// every path alike does not, however its clock reads. Such a port is polled with the decks again
// only a minute later, or once it has stopped answering.
TEST_F(QueryTest, NetworkControlIsToldByItsAnswersToTheDecks) {
  for (const char* clock : {"21.18", "21.18.05", "21 h 18", "\xD9\xA9:\xD9\xA1\xD9\xA8 \xD9\x85",
                            "\xDB\xB2\xDB\xB1:\xDB\xB1\xDB\xB8", "09:18 AM", ""}) {
    SCOPED_TRACE(std::string("clock \"") + clock + "\"");
    FakeVirtualDj vdj;
    vdj.setClock(clock);
    NetworkWatcher w({vdj.port()}, "", env_);
    ASSERT_TRUE(w.Available());
    EXPECT_FALSE(w.Poll().error());
    EXPECT_TRUE(w.Available());
    EXPECT_EQ(w.reports()[0].answer, PortAnswer::Clock);
  }
  for (const char* every : {"21:18:05", "", "09:18 AM"}) {
    SCOPED_TRACE(std::string("every path \"") + every + "\"");
    serve(ok(every));
    ASSERT_TRUE(watcher_->Available());
    EXPECT_EQ(watcher_->Poll().error().kind(), platform::ErrorKind::OtherProgram);
    EXPECT_EQ(watcher_->reports()[0].answer, PortAnswer::Other);
    EXPECT_EQ(server_->requests().size(), 2u);  // "get_clock", "sandbox"
    for (int tick = 1; tick < 20; ++tick) {
      clock_.Advance(std::chrono::seconds(3));
      EXPECT_FALSE(watcher_->Available());
    }
    EXPECT_EQ(server_->requests().size(), 21u);  // "get_clock" alone for the minute
    clock_.Advance(std::chrono::seconds(3));
    EXPECT_TRUE(watcher_->Available());
  }
  // A program whose "sandbox" passes but whose decks do not.
  HttpServer decks([](const RecordedRequest& r) {
    if (r.target.find("get_clock") != std::string::npos) return Reply::with(200, "OK", "21:18");
    return Reply::with(200, "OK", r.target.find("loaded") != std::string::npos ? "<b>1</b>" : "no");
  });
  watch(decks.port());
  ASSERT_TRUE(watcher_->Available());
  EXPECT_EQ(watcher_->Poll().error().kind(), platform::ErrorKind::OtherProgram);
  EXPECT_EQ(watcher_->reports()[0].answer, PortAnswer::Other);
}

// Two ports to try, as without -port: the stand-ins for 8080 and 80 are servers on free ports.
class PortsTest : public QueryTest {
 protected:
  // A server on a free port whose get_clock reply the test sets (a clock unless changed); it
  // answers every other script as Network Control with nothing loaded does, unless set.
  struct Stand {
    Stand()
        : server([this](const RecordedRequest& r) {
            std::lock_guard<std::mutex> lock(mu);
            return r.target == "/query?script=get_clock" ? reply : rest;
          }) {}
    void set(Reply r) {
      std::lock_guard<std::mutex> lock(mu);
      reply = std::move(r);
    }
    void setRest(Reply r) {
      std::lock_guard<std::mutex> lock(mu);
      rest = std::move(r);
    }
    // The requests since the last call.
    std::size_t queried() {
      std::size_t n = server.requests().size();
      server.ClearRequests();
      return n;
    }
    std::mutex mu;
    Reply reply = Reply::with(200, "OK", "09:18 AM");
    Reply rest = Reply::with(200, "OK", "no");
    HttpServer server;
  };

  NetworkWatcher& watchBoth() {
    watcher_.emplace(std::vector<int64_t>{first_.server.port(), second_.server.port()}, "", env_);
    return *watcher_;
  }
  static Reply html() { return Reply::with(200, "OK", "<html><body>Now Playing</body></html>"); }

  Stand first_;
  Stand second_;
};

TEST_F(PortsTest, TheSecondPortIsFoundAndThenQueriedAlone) {
  first_.set(html());  // another program on the first port
  NetworkWatcher& w = watchBoth();
  EXPECT_EQ(w.port(), first_.server.port());
  ASSERT_TRUE(w.Available());
  EXPECT_EQ(w.port(), second_.server.port());
  EXPECT_EQ(w.reports()[0].answer, PortAnswer::Other);
  EXPECT_EQ(w.reports()[1].answer, PortAnswer::Clock);
  EXPECT_EQ(first_.queried(), 1u);
  EXPECT_EQ(second_.queried(), 1u);

  // Live: every query goes to the port that answered, and only there.
  ASSERT_TRUE(w.Available());
  EXPECT_TRUE(w.Poll().ok());
  EXPECT_EQ(first_.queried(), 0u);
  EXPECT_EQ(second_.queried(), 7u);  // "get_clock", "sandbox", four decks, "automix"

  // It goes away: the first port is queried again, in the same tick, and answers as VirtualDJ.
  second_.set(Reply::with(503, "Service Unavailable"));
  first_.set(Reply::with(200, "OK", "21:18"));
  ASSERT_TRUE(w.Available());
  EXPECT_EQ(w.port(), first_.server.port());
  EXPECT_EQ(second_.queried(), 1u);
  EXPECT_EQ(first_.queried(), 1u);
}

// A clock on port() from a program that answers every path alike: its answer to "sandbox" tells,
// and the poll goes on to the other port within the same call, each port polled at most once.
TEST_F(PortsTest, APollThatFindsAnotherProgramGoesOnToTheOtherPort) {
  const Reply sameClock = Reply::with(200, "OK", "21:18");
  struct Case {
    const char* name;
    Reply secondClock, secondRest;
    bool wantRead;
    std::size_t wantSecond;  // queries to the second port
  };
  const Case cases[] = {
      {"Network Control on the second port", Reply::with(200, "OK", "09:18 AM"),
       Reply::with(200, "OK", "no"), true, 7},
      {"another program on both", sameClock, sameClock, false, 2},
      {"nothing on the second", Reply::with(401, "Unauthorized"), Reply::with(200, "OK", "no"),
       false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    first_.set(sameClock);
    first_.setRest(sameClock);
    second_.set(c.secondClock);
    second_.setRest(c.secondRest);
    NetworkWatcher& w = watchBoth();
    ASSERT_TRUE(w.Available());
    EXPECT_EQ(w.port(), first_.server.port());
    const platform::Result<std::optional<music::Track>> polled = w.Poll();
    EXPECT_EQ(polled.ok(), c.wantRead);
    if (!c.wantRead) {
      EXPECT_EQ(polled.error().kind(), platform::ErrorKind::OtherProgram);
    }
    EXPECT_EQ(w.reports()[0].answer, PortAnswer::Other);
    EXPECT_EQ(first_.queried(), 2u);  // "get_clock", "sandbox"
    EXPECT_EQ(second_.queried(), c.wantSecond);
    EXPECT_EQ(w.port(), second_.server.port());
  }
}

TEST_F(PortsTest, NeitherPortAnswersAndBothAreQueriedEachTime) {
  first_.set(html());
  second_.set(html());
  NetworkWatcher& w = watchBoth();
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_FALSE(w.Available());
    clock_.Advance(std::chrono::seconds(3));
  }
  EXPECT_EQ(first_.queried(), 3u);
  EXPECT_EQ(second_.queried(), 3u);
  EXPECT_EQ(w.port(), first_.server.port());
}

TEST_F(PortsTest, APortThatWantsAPasswordIsQueriedFirst) {
  first_.set(html());
  second_.set(Reply::with(401, "Unauthorized"));
  NetworkWatcher& w = watchBoth();
  EXPECT_FALSE(w.Available());
  EXPECT_EQ(w.port(), second_.server.port());
  EXPECT_EQ(w.reports()[1].answer, PortAnswer::Password);
}

// The Env of a test whose named ports time out at once, as a port that takes the connection and
// never answers does after 1.5 s; every other hop goes to the real network. It counts the hops
// to those ports.
class TimeOutPorts : public platform::EnvWrapper {
 public:
  TimeOutPorts(platform::Env& target, std::vector<int> ports)
      : EnvWrapper(target), ports_(std::move(ports)) {}
  std::unique_ptr<platform::HttpTransport> NewHttpTransport() override {
    return std::make_unique<Transport>(*this, EnvWrapper::NewHttpTransport());
  }
  void set(std::vector<int> ports) { ports_ = std::move(ports); }
  // The hops to the ports that time out since the last call.
  int queried() { return std::exchange(queried_, 0); }

 private:
  class Transport : public platform::HttpTransport {
   public:
    Transport(TimeOutPorts& env, std::unique_ptr<platform::HttpTransport> target)
        : env_(env), target_(std::move(target)) {}
    platform::HttpHopResult Exchange(const platform::HttpHop& hop, text::Duration left,
                                     std::size_t bodyCap,
                                     const std::function<bool()>& abandon) override {
      const std::vector<int>& hanging = env_.ports_;
      if (std::find(hanging.begin(), hanging.end(), hop.url.port) == hanging.end()) {
        return target_->Exchange(hop, left, bodyCap, abandon);
      }
      ++env_.queried_;
      platform::HttpHopResult timedOut;
      timedOut.cause = "timed out";
      timedOut.timedOut = true;
      return timedOut;
    }

   private:
    TimeOutPorts& env_;
    std::unique_ptr<platform::HttpTransport> target_;
  };

  std::vector<int> ports_;
  int queried_ = 0;
};

// A second port that accepts and never answers costs the tick its 1.5 s only once a minute; the
// other port is queried every time.
TEST_F(PortsTest, AHangingSecondPortIsQueriedOnceAMinute) {
  first_.set(html());
  TimeOutPorts env(env_, {second_.server.port()});
  NetworkWatcher w({first_.server.port(), second_.server.port()}, "", env);
  auto tick = [&](int times) {
    for (int i = 0; i < times; ++i) {
      EXPECT_FALSE(w.Available());
      clock_.Advance(std::chrono::seconds(3));
    }
  };
  tick(1);
  EXPECT_EQ(w.reports()[1].answer, PortAnswer::Silent);
  tick(19);  // 57 s after the hang
  EXPECT_EQ(first_.queried(), 20u);
  EXPECT_EQ(env.queried(), 1);
  tick(1);  // 60 s
  EXPECT_EQ(env.queried(), 1);

  // VirtualDJ starts there: found at the next query, a minute after the last hang.
  env.set({});
  second_.set(Reply::with(200, "OK", "09:19 AM"));
  tick(19);
  EXPECT_EQ(second_.queried(), 0u);
  ASSERT_TRUE(w.Available());
  EXPECT_EQ(w.port(), second_.server.port());
}

// A hung port is queried at most once a minute, whatever answers on the other port and whichever
// of the two comes first. Only the port that was Network Control just before is queried again at
// once after its first time-out.
TEST_F(PortsTest, AHungPortIsQueriedAtMostOnceAMinute) {
  const int hung = first_.server.port();
  struct Case {
    const char* name;
    Reply other;  // on the second port
  };
  const Case cases[] = {
      {"a page", html()},
      {"a password wanted", Reply::with(401, "Unauthorized")},
      {"a server fault", Reply::with(500, "Internal Server Error")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    second_.set(c.other);
    TimeOutPorts env(env_, {hung});
    NetworkWatcher w({hung, second_.server.port()}, "", env);
    auto ticks = [&](int n) {
      for (int i = 0; i < n; ++i) {
        EXPECT_FALSE(w.Available());
        clock_.Advance(std::chrono::seconds(3));
      }
      return env.queried();
    };
    EXPECT_EQ(ticks(14), 1);  // 40 s
    EXPECT_EQ(ticks(11), 1);  // 75 s: queried again at 60 s
    EXPECT_EQ(w.reports()[0].answer, PortAnswer::Silent);
    second_.queried();
  }

  // Network Control on the first port is busy for one query: queried again at the next tick. A
  // second time-out in a row is a hang.
  TimeOutPorts env(env_, {});
  first_.set(Reply::with(200, "OK", "21:18"));
  second_.set(html());
  NetworkWatcher w({hung, second_.server.port()}, "", env);
  ASSERT_TRUE(w.Available());
  env.set({hung});
  auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i) {
      clock_.Advance(std::chrono::seconds(3));
      EXPECT_FALSE(w.Available());
    }
    return env.queried();
  };
  EXPECT_EQ(ticks(1), 1);
  EXPECT_EQ(ticks(1), 1);
  EXPECT_EQ(ticks(19), 0);  // 57 s
  EXPECT_EQ(ticks(1), 1);   // 60 s
}

// The client's overall limit of 1.5 seconds, in real time.
TEST_F(QueryTest, ASilentServerFailsAfterOneAndAHalfSeconds) {
  Reply r;
  r.hang = true;
  serve(r);
  const auto start = platform::systemEnv().clock().Steady();
  EXPECT_FALSE(watcher_->Available());
  const auto took = platform::systemEnv().clock().Steady() - start;
  EXPECT_EQ(watcher_->reports()[0].answer, PortAnswer::Silent);
  EXPECT_GE(took, std::chrono::milliseconds(1400));
  EXPECT_LT(took, std::chrono::milliseconds(4000));
}

}  // namespace
}  // namespace network
