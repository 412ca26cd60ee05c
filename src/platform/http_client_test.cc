/*
 * Runs an HttpClient against servers in the same process and compares what goes over the wire with
 * what the caller gets back. A test installs a handler that decides the reply, makes an exchange
 * through Do or the fixture's get, then reads the requests the server recorded. The recorded list
 * grows until ClearRequests, so loops that count requests per case clear it first. Proxies come
 * from a map the test fills, which keeps the machine's own proxy variables out of it. Error texts
 * are compared whole, so their wording is part of what is held fixed here.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/env.h"
#include "testing/http_server.h"
#include "testing/socket.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_win32.h"
#endif

namespace platform {
namespace {

using std::chrono::milliseconds;
using testing_support::HttpServer;
using testing_support::RecordedRequest;
using testing_support::Reply;

// The real world, but for the environment: no proxy variable unless a test sets one, so that a
// proxy set on the machine running the tests plays no part.
class ProxyEnv : public EnvWrapper {
 public:
  // Anything this class does not override still goes to the system's Env, so the clock and the
  // transport are real and the time limits below pass in real time.
  ProxyEnv() : EnvWrapper(systemEnv()) {}
  // A name that is not in the map reads as an empty string, so a test cannot tell an unset
  // variable from an empty one, and the client must treat both as no proxy.
  std::string GetEnv(const std::string& name) override {
    auto found = variables.find(name);
    return found == variables.end() ? "" : found->second;
  }
  // Tests may change this after the client is made: FailuresReadAlikeOnEveryPlatform sets
  // HTTP_PROXY between the constructor and Do. The client therefore has to look the proxy up per
  // exchange and not once at construction.
  std::map<std::string, std::string> variables;
};

// The headers a backend adds of its own accord; anything else in a request must be ours.
const std::set<std::string> kBackendHeaders = {"host",       "accept",        "accept-encoding",
                                               "connection", "cache-control", "pragma"};

// Folds only A to Z, so the result does not depend on the locale. It works on its own copy and
// leaves the recorded name as it was.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Our headers in the order sent, without the backend's own.
std::vector<std::pair<std::string, std::string>> ownHeaders(const RecordedRequest& r) {
  // Names are compared in lower case but kept as received, so the tests still see the spelling
  // sent. Content-Length is not in the backend set: a request with a body shows it here after the
  // caller's fields.
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& h : r.headers) {
    if (!kBackendHeaders.count(lower(h.first))) out.push_back(h);
  }
  return out;
}

using Headers = std::vector<std::pair<std::string, std::string>>;

// The server and the environment are made anew for each test, so handlers, recorded requests and
// proxy variables do not carry over. Clients are locals of the test bodies and so are destroyed
// before env, which has to outlive them.
class HttpClientTest : public ::testing::Test {
 protected:
  // Until a test calls handle, the answer to any request is a default Reply, which the client
  // reads as a success.
  HttpServer server{[](const RecordedRequest&) { return Reply{}; }};
  // What the server answers from now on.
  void handle(HttpServer::Handler handler) { server.SetHandler(std::move(handler)); }
  ProxyEnv env;

  // Sends a GET with no body at all (nullopt, not an empty string), which is why no Content-Length
  // is expected from it. The default cap is 1 << 20, that is 1048576 bytes, far above the replies
  // of the tests that leave it out. Redirects are followed, as HttpRequest does by default.
  static Result<HttpResponse> get(HttpClient& client, const std::string& url,
                                  std::size_t cap = 1 << 20, Headers headers = {}) {
    return client.Do(HttpRequest{"GET", url, std::move(headers), std::nullopt}, cap);
  }
};

// The request head is compared as raw bytes as well as parsed, because parsing would hide a stray
// byte after the head or a different HTTP version.
TEST_F(HttpClientTest, GetWithoutBodySendsNoLengthAndOurHeadersInOrder) {
  HttpClient client(env, milliseconds(5000));
  auto r = get(client, server.url() + "/api/now-playing", 1000,
               {{"Authorization", "Bearer k"},
                {"Content-Type", "application/json"},
                {"User-Agent", "tester/9.8.7"}});
  // ASSERT leaves the test on failure, which matters here: the lines after it index the recorded
  // requests. The streamed message is only evaluated when the check fails, so r.error() is not
  // asked of a good result.
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(server.requests().size(), 1u);
  RecordedRequest req = server.requests()[0];
  // The + 2 keeps the line break in the compared text, so the request line must end exactly there.
  EXPECT_EQ(req.raw.substr(0, req.raw.find("\r\n") + 2), "GET /api/now-playing HTTP/1.1\r\n");
  EXPECT_EQ(req.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(ownHeaders(req), (Headers{{"Authorization", "Bearer k"},
                                      {"Content-Type", "application/json"},
                                      {"User-Agent", "tester/9.8.7"}}));
  EXPECT_FALSE(req.header("Content-Length"));
  EXPECT_FALSE(req.header("Transfer-Encoding"));
  EXPECT_EQ(req.body, "");
  EXPECT_EQ(req.raw.substr(req.raw.size() - 4), "\r\n\r\n");  // nothing after the head
}

// localhost is this computer's address itself, never a name to look up; the server still reads
// the address as written.
TEST_F(HttpClientTest, LocalhostGoesToThisComputerAndKeepsItsName) {
  HttpClient client(env, milliseconds(5000));
  const std::string port = std::to_string(server.port());
  auto r = get(client, "http://LocalHost:" + port + "/api/now-playing", 1000,
               {{"Authorization", "Bearer k"}, {"User-Agent", "tester/9.8.7"}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  // A loopback name counts as the server the caller named, although the connection is made to an
  // address.
  EXPECT_TRUE(r.value().sentAuthorization);
  ASSERT_EQ(server.requests().size(), 1u);
  const RecordedRequest req = server.requests()[0];
  EXPECT_EQ(req.header("Host"), "localhost:" + port);
  EXPECT_EQ(ownHeaders(req),
            (Headers{{"Authorization", "Bearer k"}, {"User-Agent", "tester/9.8.7"}}));
}

// An empty body differs from no body: it still goes out as a POST with Content-Length: 0. The
// large case guards the transport's suppression of the Expect header.
TEST_F(HttpClientTest, PostCarriesExactlyItsBody) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"small", R"({"tracks":null})"},
      {"empty", ""},
      {"2 KB, past the size where libcurl would ask Expect: 100-continue", std::string(2048, 'x')},
  };
  HttpClient client(env, milliseconds(5000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the second case would find two requests, and index 0 would still be the first
    // case's.
    server.ClearRequests();
    auto r = client.Do(
        HttpRequest{"POST", server.url() + "/p", {{"Content-Type", "application/json"}}, c.body},
        1000);
    ASSERT_TRUE(r.ok()) << r.error().message();
    ASSERT_EQ(server.requests().size(), 1u);
    RecordedRequest req = server.requests()[0];
    EXPECT_EQ(req.raw.substr(0, req.raw.find("\r\n") + 2), "POST /p HTTP/1.1\r\n");
    EXPECT_EQ(req.header("Content-Length"), std::to_string(c.body.size()));
    EXPECT_FALSE(req.header("Transfer-Encoding"));
    EXPECT_FALSE(req.header("Expect"));
    // Content-Length is the one field added to the caller's own, and it comes last. A form content
    // type added by the library would show up here as well.
    EXPECT_EQ(ownHeaders(req), (Headers{{"Content-Type", "application/json"},
                                        {"Content-Length", std::to_string(c.body.size())}}));
    EXPECT_EQ(req.body, c.body);
    // Checks the end of the raw request: the blank line, then the body and nothing more. For the
    // small case the body is 15 bytes, so the last 19 bytes are compared.
    EXPECT_EQ(req.raw.substr(req.raw.size() - c.body.size() - 4), "\r\n\r\n" + c.body);
  }
}

// The third field matches the first without regard to case, so its value 3 lands in the first
// one's place under the name X-One as first spelled, ahead of X-Two. X-Empty shows that a field
// with an empty value is sent and not dropped.
TEST_F(HttpClientTest, LaterHeaderReplacesEarlierInItsPlace) {
  HttpClient client(env, milliseconds(5000));
  auto r = get(client, server.url() + "/", 1000,
               {{"X-One", "1"}, {"X-Two", "2"}, {"x-one", "3"}, {"X-Empty", ""}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(ownHeaders(server.requests()[0]),
            (Headers{{"X-One", "3"}, {"X-Two", "2"}, {"X-Empty", ""}}));
}

// These requests have to fail before a connection is made. Several of them point at the running
// test server, so one that slipped through would be recorded and caught by the check after the
// loop.
TEST_F(HttpClientTest, RefusedRequestsSendNothing) {
  struct Case {
    const char* name;
    std::string url;
    Headers headers;
    const char* cause;
  } cases[] = {
      {"no scheme, with a port",
       "127.0.0.1:" + std::to_string(server.port()) + "/x",
       {},
       "missing protocol scheme"},
      {"control character", server.url() + "/a\nb", {}, "invalid control character in URL"},
      {"port out of range", "http://127.0.0.1:99999/x", {}, "invalid port \"99999\" in URL"},
      {"port not a number", "http://127.0.0.1:8o/x", {}, "invalid port \"8o\" in URL"},
      {"other scheme", "ftp://127.0.0.1/x", {}, "unsupported protocol scheme \"ftp\""},
      {"no host", "http:///x", {}, "no host in URL"},
      {"line break in a header value",
       server.url() + "/x",
       {{"Authorization", "Bearer secret\r\nX-Evil: 1"}},
       "invalid header field value for \"Authorization\""},
  };
  HttpClient client(env, milliseconds(2000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = get(client, c.url, 1000, c.headers);
    ASSERT_FALSE(r.ok());
    std::string quoted = c.url;
    std::size_t nl = quoted.find('\n');
    // The URL in the message is quoted, so its line break appears as a backslash and an n. The
    // expected text needs the same change; the other URLs hold no line break and pass through
    // untouched.
    if (nl != std::string::npos) quoted.replace(nl, 1, "\\n");
    EXPECT_EQ(r.error().message(), "Get \"" + quoted + "\": " + c.cause);
    // The message names the offending header but must not repeat its value, which may be a key.
    EXPECT_EQ(r.error().message().find("secret"), std::string::npos);
  }
  EXPECT_TRUE(server.requests().empty());
}

// A phrase that was sent is kept letter for letter, even an unusual one. With an empty reason the
// usual phrase of the status is expected, as for 404, and a status without one, 299, leaves the
// bare number with no space after it.
TEST_F(HttpClientTest, StatusTextKeepsThePhraseAsSent) {
  struct Case {
    int status;
    std::string reason;
    std::string want;
  } cases[] = {
      {503, "Service Unavailable", "503 Service Unavailable"},
      {200, "Fine, Thanks", "200 Fine, Thanks"},
      {500, "internal server error", "500 internal server error"},
      {404, "", "404 Not Found"},
      {429, "", "429 Too Many Requests"},
      {299, "", "299"},
  };
  HttpClient client(env, milliseconds(5000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // The handler refers to c, so it is good for this pass only; the next pass installs its own
    // before it sends anything.
    handle([&](const RecordedRequest&) {
      Reply reply;
      reply.status = c.status;
      reply.reason = c.reason;
      reply.body = "b";
      return reply;
    });
    auto r = get(client, server.url() + "/");
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r.value().status, c.status);
    EXPECT_EQ(r.value().statusText, c.want);
    EXPECT_EQ(r.value().body, "b");
  }
}

// A reply longer than the cap is a success with a shortened body, not an error. The sizes sit on
// both sides of the limit: 100 bytes at a cap of 100 come whole, 101 lose their last byte.
TEST_F(HttpClientTest, BodyIsReadUpToTheCap) {
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t cap;
  } cases[] = {
      {"shorter", 10, 100},
      {"exactly the cap", 100, 100},
      {"one over", 101, 100},
      {"a megabyte through a 64 KiB cap", 1 << 20, 65536},
  };
  HttpClient client(env, milliseconds(5000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body;
    // The letters run a to z over and over, so a lost or repeated piece would shift the text and
    // not just change its length.
    for (std::size_t i = 0; i < c.size; ++i) body += static_cast<char>('a' + i % 26);
    handle([&](const RecordedRequest&) {
      Reply reply;
      reply.body = body;
      return reply;
    });
    auto r = get(client, server.url() + "/", c.cap);
    ASSERT_TRUE(r.ok()) << r.error().message();
    // One expectation serves all cases, because substr stops at the end of a shorter body: 10
    // bytes under a cap of 100 come back whole.
    EXPECT_EQ(r.value().body, body.substr(0, c.cap));
  }
}

TEST_F(HttpClientTest, TimeLimitBeforeTheHeadIsAnError) {
  // The server takes the request and never answers, so the time limit is the only thing that can
  // end the exchange.
  handle([](const RecordedRequest&) {
    Reply reply;
    reply.hang = true;
    return reply;
  });
  HttpClient client(env, milliseconds(300));
  auto start = std::chrono::steady_clock::now();
  std::string url = server.url() + "/slow";
  auto r = get(client, url);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Get \"" + url + "\": timed out");
  // The lower bound shows that the client really waited, with 50 ms of slack under the limit of
  // 300 ms. The upper bound is loose so that a busy machine does not fail the test.
  EXPECT_GE(took, milliseconds(250));
  EXPECT_LT(took, milliseconds(2000));
}

TEST_F(HttpClientTest, TimeLimitDuringTheBodyKeepsWhatCame) {
  // Ten pieces of 10 bytes with 150 ms between them take well over a second, so the limit of 500
  // ms falls in the middle of the body.
  handle([](const RecordedRequest&) {
    Reply reply;
    reply.body = std::string(100, 'z');
    reply.trickleBytes = 10;
    reply.tricklePause = milliseconds(150);
    return reply;
  });
  HttpClient client(env, milliseconds(500));
  auto start = std::chrono::steady_clock::now();
  auto r = get(client, server.url() + "/");
  auto took = std::chrono::steady_clock::now() - start;
  // The head had arrived before the time ran out, so this is a reply with a partial body. The same
  // time limit before the head is an error, as the test above shows.
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r.value().status, 200);
  EXPECT_GT(r.value().body.size(), 0u);
  EXPECT_LT(r.value().body.size(), 100u);
  // How many pieces arrive depends on timing, so the length is only bounded above and the content
  // is checked at whatever length came.
  EXPECT_EQ(r.value().body, std::string(r.value().body.size(), 'z'));
  EXPECT_LT(took, milliseconds(2000));
}

// Ctrl+C abandons an exchange that waits for a slow server, whatever it waits for: it ends long
// before the time limit or the slow reply, and no later one goes out. Ctrl+C comes once the server
// has the request.
TEST_F(HttpClientTest, AnAbandonedExchangeEndsAtOnce) {
  struct Case {
    const char* name;
    std::function<void(Reply&)> slow;
  };
  // Left alone, each of these would last much longer than the 4 seconds allowed below: no answer
  // until the limit of 15 seconds, a delay of 5 seconds, or a slow body. The last would pass the
  // cap of 100 bytes after about ten pieces, some 1.5 seconds, while the abandon check is asked
  // about every 100 ms.
  const std::vector<Case> cases = {
      {"no reply yet", [](Reply& r) { r.hang = true; }},
      {"reply late", [](Reply& r) { r.delay = milliseconds(5000); }},
      {"body trickling in",
       [](Reply& r) {
         r.body = std::string(1000, 'z');
         r.trickleBytes = 10;
         r.tricklePause = milliseconds(150);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This must come before the exchange: the abandon check is true as soon as a request is on
    // record, so one left from the previous case would stop the POST before it was sent.
    server.ClearRequests();
    handle([&c](const RecordedRequest&) {
      Reply reply;
      c.slow(reply);
      return reply;
    });
    // The check turns true once the server has recorded the POST and stays true, since nothing
    // clears the list before the next case. It stands in for the console interrupt, which has the
    // same lasting effect.
    HttpClient client(env, milliseconds(15000), [this] { return !server.requests().empty(); });
    auto start = std::chrono::steady_clock::now();
    auto r = client.Do(HttpRequest{"POST", server.url() + "/post", {}, R"({"tracks":[]})"}, 100);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.error().kind(), ErrorKind::Abandoned) << r.error().message();
    EXPECT_LT(took, milliseconds(4000));

    // The check is asked before a request goes out, so this exchange ends without sending. The
    // count below proves it: only /post was recorded.
    EXPECT_EQ(get(client, server.url() + "/next").error().kind(), ErrorKind::Abandoned);
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].target, "/post");
  }
}

// Two servers on one address differ by port, and that is enough to make them different servers for
// the key. The chain goes from /start to /next on the first server, then to /away on the second.
TEST_F(HttpClientTest, RedirectsKeepTheKeyOnlyOnTheSameServer) {
  HttpServer other([](const RecordedRequest&) {
    Reply reply;
    reply.body = "other";
    return reply;
  });
  handle([&](const RecordedRequest& r) {
    Reply reply;
    if (r.target == "/start") {
      reply.status = 302;
      reply.reason = "Found";
      // A relative Location: resolved against /start it gives /next on the same server, so the key
      // goes along.
      reply.headers = {{"Location", "next"}};
    } else if (r.target == "/next") {
      reply.status = 301;
      reply.reason = "Moved Permanently";
      reply.headers = {{"Location", other.url() + "/away"}};
    }
    return reply;
  });
  HttpClient client(env, milliseconds(5000));
  auto r = get(client, server.url() + "/start", 100, {{"Authorization", "Bearer k"}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r.value().statusText, "200 OK");
  EXPECT_EQ(r.value().body, "other");
  auto here = server.requests();
  ASSERT_EQ(here.size(), 2u);
  EXPECT_EQ(here[1].target, "/next");
  EXPECT_EQ(here[1].header("Authorization"), "Bearer k");
  auto there = other.requests();
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there[0].target, "/away");
  EXPECT_FALSE(there[0].header("Authorization"));
  // The flag speaks of the server that gave the final reply. The first server did receive the key
  // twice, but the reply came from the other one.
  EXPECT_FALSE(r.value().sentAuthorization);

  // Straight to the server named: it had the key.
  auto direct = get(client, server.url() + "/next/", 100, {{"Authorization", "Bearer k"}});
  ASSERT_TRUE(direct.ok()) << direct.error().message();
  // With its final slash, /next/ matches neither target in the handler, so the plain reply comes
  // at once and no redirect plays a part.
  EXPECT_TRUE(direct.value().sentAuthorization);
  auto none = get(client, server.url() + "/next/", 100);
  ASSERT_TRUE(none.ok()) << none.error().message();
  // The same server and path without a key: the flag tells whether a key was sent, not whether the
  // server would have been allowed to see it.
  EXPECT_FALSE(none.value().sentAuthorization);
}

// Only 303 turns the POST into a GET. For 301 and 302 the method and body are kept too, which
// differs from what browsers commonly do, so this table pins it down.
TEST_F(HttpClientTest, RedirectedPostKeepsItsBodyUnlessToldToGet) {
  struct Case {
    int status;
    const char* wantMethod;
    bool keepsBody;
  } cases[] = {{301, "POST", true},
               {302, "POST", true},
               {303, "GET", false},
               {307, "POST", true},
               {308, "POST", true}};
  HttpClient client(env, milliseconds(5000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server.ClearRequests();
    handle([&](const RecordedRequest& r) {
      Reply reply;
      if (r.target == "/a") {
        reply.status = c.status;
        reply.reason = "Moved";
        reply.headers = {{"Location", "/b"}};
      }
      return reply;
    });
    auto r = client.Do(HttpRequest{"POST", server.url() + "/a", {}, "data"}, 100);
    ASSERT_TRUE(r.ok()) << r.error().message();
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].method, c.wantMethod);
    EXPECT_EQ(reqs[1].body, c.keepsBody ? "data" : "");
    // For the GET after a 303 the length field must be gone altogether, not sent as 0.
    EXPECT_EQ(reqs[1].header("Content-Length").has_value(), c.keepsBody);
  }
}

TEST_F(HttpClientTest, TenRedirectsAreFollowedNotEleven) {
  // The handler reads this by reference, so the value set before each exchange decides how long
  // the chain is.
  int hops = 0;
  handle([&](const RecordedRequest& r) {
    Reply reply;
    // Skips the slash and reads the number of the hop: with hops at 10, /3 gives 3 and redirects
    // to /4, and /10 is not below 10 and so is the end.
    int n = std::atoi(r.target.c_str() + 1);
    if (n < hops) {
      reply.status = 302;
      reply.reason = "Found";
      reply.headers = {{"Location", "/" + std::to_string(n + 1)}};
    } else {
      reply.body = "arrived";
    }
    return reply;
  });
  HttpClient client(env, milliseconds(5000));
  hops = 10;
  auto ten = get(client, server.url() + "/0");
  ASSERT_TRUE(ten.ok()) << ten.error().message();
  EXPECT_EQ(ten.value().body, "arrived");
  // The first request and ten redirects: /0 to /10.
  EXPECT_EQ(server.requests().size(), 11u);

  server.ClearRequests();
  hops = 11;
  auto eleven = get(client, server.url() + "/0");
  ASSERT_FALSE(eleven.ok());
  EXPECT_EQ(eleven.error().message(), "Get \"" + server.url() + "/0\": too many redirects");
  // Again 11 requests, /0 to /10, but now /10 answers with a redirect too. That eleventh redirect
  // is not followed, so /11 is never asked for, and the error names /0, where the chain began.
  EXPECT_EQ(server.requests().size(), 11u);
}

// A status in the 300s alone does not make a redirect. Without a Location there is nowhere to go,
// so the reply is handed over as it is and not turned into an error.
TEST_F(HttpClientTest, RedirectStatusWithoutLocationIsTheReply) {
  handle([](const RecordedRequest&) {
    Reply reply;
    reply.status = 304;
    reply.reason = "Not Modified";
    return reply;
  });
  HttpClient client(env, milliseconds(5000));
  auto r = get(client, server.url() + "/");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r.value().statusText, "304 Not Modified");
}

// A request that follows no redirects gets the redirect as its reply, whatever the status.
TEST_F(HttpClientTest, ARequestThatFollowsNoRedirectsGetsTheRedirect) {
  // "/from307" answers 307 towards "/to".
  handle([](const RecordedRequest& r) {
    // rfind with position 0 can only match at the start, so this tests for the prefix. Anything
    // else, /to included, is the end of the redirect.
    if (r.target.rfind("/from", 0) != 0) return Reply::with(200, "OK", "followed");
    Reply moved = Reply::with(std::stoi(r.target.substr(5)), "Moved");
    moved.headers = {{"Location", "/to"}};
    return moved;
  });
  HttpClient client(env, milliseconds(5000));
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    HttpRequest request{"GET", server.url() + "/from" + std::to_string(status), {}, std::nullopt};
    request.followRedirects = false;
    auto r = client.Do(request, 100);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r.value().status, status);
    EXPECT_EQ(headerValue(r.value().headers, "Location"), "/to");
  }
  // One request for each status, so /to was never asked for.
  EXPECT_EQ(server.requests().size(), 5u);
  // The same client follows again on the next request: the choice belongs to the request and
  // leaves nothing behind in the client.
  EXPECT_EQ(get(client, server.url() + "/from302").value().body, "followed");
}

// The caller sees the header fields of the reply that ended the exchange, not of a redirect on
// the way, with the white space around each value trimmed.
TEST_F(HttpClientTest, TheFinalReplysHeaderFieldsReachTheCaller) {
  // Both replies carry Retry-After with different values, 1 on the redirect and 120 on the final
  // reply, so a field left over from the first would be noticed.
  handle([](const RecordedRequest& r) {
    if (r.target == "/moved") {
      Reply moved = Reply::with(307, "Temporary Redirect");
      moved.headers = {{"Location", "/api/now-playing"}, {"Retry-After", "1"}};
      return moved;
    }
    Reply busy = Reply::with(503, "Service Unavailable", "{}");
    busy.headers = {{"Retry-After", "120"},
                    {"Date", "Wed, 21 Oct 2015 07:28:00 GMT"},
                    {"X-Note", "\t two words  "},
                    {"X-Empty", ""}};
    return busy;
  });
  HttpClient client(env, milliseconds(5000));
  auto r = get(client, server.url() + "/moved");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r.value().status, 503);
  EXPECT_EQ(headerValue(r.value().headers, "retry-after"), "120");
  EXPECT_EQ(headerValue(r.value().headers, "DATE"), "Wed, 21 Oct 2015 07:28:00 GMT");
  EXPECT_EQ(headerValue(r.value().headers, "X-Note"), "two words");
  // Location was only on the redirect. An absent field reads as empty, just like X-Empty, which is
  // why the list compared at the end is needed to show that X-Empty did arrive.
  EXPECT_EQ(headerValue(r.value().headers, "Location"), "");
  Headers ours;
  for (const auto& h : r.value().headers) {
    // Leaves out the fields the server may add by itself, so that the comparison covers order,
    // spelling and duplicates of the chosen ones.
    if (h.first.substr(0, 2) == "X-" || h.first == "Retry-After") ours.push_back(h);
  }
  EXPECT_EQ(ours, (Headers{{"Retry-After", "120"}, {"X-Note", "two words"}, {"X-Empty", ""}}));
}

TEST_F(HttpClientTest, GzipIsAskedForAndUnpacked) {
  static const char kPacked[] =
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\xab\x56\xca\x4b\xcc\x4d\x55\xb2\x52\x0a\x48\x4c"
      "\xce\x4e\x4d\x51\xd2\x51\x2a\x48\x4c\x07\xf1\x33\x4a\x4a\x0a\x8a\xad\xf4\xf5\x53\x2b\x12"
      "\x73\x0b\x72\x52\xf5\x4a\x52\x8b\x4b\xf4\x0b\x94\x6a\xab\x69\xae\x01\x00\xd4\xc3\x4e\x6a"
      "\x93\x00\x00\x00";
  std::string plain;
  for (int i = 0; i < 3; ++i) plain += R"({"name":"Packed","page":"https://example.test/p"})";
  // Like a real server: packed only for a client that asks for it.
  handle([&](const RecordedRequest& r) {
    Reply reply;
    auto accepts = r.header("Accept-Encoding");
    if (accepts && accepts->find("gzip") != std::string::npos) {
      reply.headers = {{"Content-Encoding", "gzip"}};
      // The packed data contains zero bytes, so the length has to be given; a string made from the
      // pointer alone would stop at the first of them. The - 1 leaves out the terminator that the
      // literal adds.
      reply.body = std::string(kPacked, sizeof kPacked - 1);
    } else {
      reply.body = plain;
    }
    return reply;
  });
  HttpClient client(env, milliseconds(5000));
  auto r = get(client, server.url() + "/");
  ASSERT_TRUE(r.ok()) << r.error().message();
  // Holds whichever branch the handler took: a client that does not ask for gzip gets the plain
  // text, and one that asks has to unpack it.
  EXPECT_EQ(r.value().body, plain);
#ifndef _WIN32
  // WinHTTP asks only where it can unpack (not under Wine).
  auto asked = server.requests()[0].header("Accept-Encoding");
  ASSERT_TRUE(asked);
  EXPECT_NE(asked->find("gzip"), std::string::npos);
#endif

  // The cap counts unpacked bytes.
  auto capped = get(client, server.url() + "/", 20);
  ASSERT_TRUE(capped.ok()) << capped.error().message();
  // A cap of 20 gives the first 20 characters of the plain text, up to and including the pa of
  // "page". A cap applied to the packed bytes would give a different piece.
  EXPECT_EQ(capped.value().body, plain.substr(0, 20));
}

TEST_F(HttpClientTest, RefusedConnectionNamesMethodUrlAndCause) {
  // Kept alive to the end of the test because the port number is only useful while it keeps
  // refusing connections.
  const testing_support::RefusingPort closed;
  std::string url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/api/now-playing";
  HttpClient client(env, milliseconds(5000));
  auto g = get(client, url);
  ASSERT_FALSE(g.ok());
  EXPECT_EQ(g.error().message(), "Get \"" + url + "\": connection refused");
  auto p = client.Do(HttpRequest{"POST", url, {}, "{}"}, 100);
  ASSERT_FALSE(p.ok());
  // The method is written with only its first letter in capitals, so POST appears as Post.
  EXPECT_EQ(p.error().message(), "Post \"" + url + "\": connection refused");
}

TEST_F(HttpClientTest, ReplyThatIsNotHttpIsAnError) {
  handle([](const RecordedRequest&) {
    Reply reply;
    reply.raw = "garbage\r\n\r\n";
    return reply;
  });
  HttpClient client(env, milliseconds(5000));
  auto r = get(client, server.url() + "/x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Get \"" + server.url() + "/x\": malformed reply");
}

TEST_F(HttpClientTest, ConnectionIsKeptForTheNextExchangeButABodyGetsItsOwn) {
  // The server has to leave the connection open, or the second GET would need a new one whatever
  // the client did.
  handle([](const RecordedRequest&) {
    Reply reply;
    reply.close = false;
    reply.body = "kept";
    return reply;
  });
  HttpClient client(env, milliseconds(5000));
  ASSERT_TRUE(get(client, server.url() + "/1").ok());
  ASSERT_TRUE(get(client, server.url() + "/2").ok());
  ASSERT_TRUE(client.Do(HttpRequest{"POST", server.url() + "/3", {}, "x"}, 100).ok());
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  // The two GETs share the first connection. The POST that follows must open a second one although
  // the first is still free, since a request on a kept connection might be sent again by the
  // library.
  EXPECT_EQ(reqs[0].connection, 1);
  EXPECT_EQ(reqs[1].connection, 1);
#ifndef _WIN32
  // Wine's WinHTTP keeps one pool of connections for every session, so only Windows itself
  // gives the body a connection of its own; Wine never sends a request twice either.
  EXPECT_EQ(reqs[2].connection, 2);
  EXPECT_EQ(server.connections(), 2);
#endif
}

// A server that drops a kept connection instead of answering the POST on it: the POST reaches
// it once, and the caller hears of the failure (the poll-and-send loop tries again itself).
TEST_F(HttpClientTest, ABodyIsSentOnceWhenTheServerDropsTheConnection) {
  handle([](const RecordedRequest& r) {
    Reply reply;
    reply.close = false;
    if (r.method == "POST") {
      // An empty raw reply followed by a close means that the server reads the POST and hangs up
      // without a byte. The GET before it is answered normally and leaves a connection open for
      // reuse.
      reply.raw = "";
      reply.close = true;
    }
    return reply;
  });
  HttpClient client(env, milliseconds(5000));
  ASSERT_TRUE(get(client, server.url() + "/sign-in").ok());
  std::string url = server.url() + "/post";
  auto r = client.Do(HttpRequest{"POST", url, {}, R"({"tracks":[]})"}, 100);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(),
            "Post \"" + url + "\": server closed the connection without replying");
  auto reqs = server.requests();
  // One GET and one POST. A silent second attempt would make it three, and the tracks would have
  // been delivered twice.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].method, "POST");
}

// The same failure reads the same on every platform.
TEST_F(HttpClientTest, FailuresReadAlikeOnEveryPlatform) {
  const testing_support::RefusingPort closed;
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed.port());
  // Builds a Reply in place, so that each row of the table can state only what is unusual about
  // its answer.
  auto answer = [](std::function<void(Reply&)> set) {
    Reply reply;
    set(reply);
    return reply;
  };
  // The top-level name .invalid is reserved and does not resolve, which gives the unknown hosts.
  // With a proxy set the target's name is also unknown, yet the expected cause speaks of the
  // proxy, because that is the only host the client looks up or connects to itself.
  struct Case {
    const char* name;
    std::string base;  // empty: the test server
    Reply reply;
    const char* cause;
    std::string proxy = "";  // HTTP_PROXY
    // The time limit: ample for a name lookup, short where the time-out itself is the case.
    milliseconds limit = milliseconds(1000);
  } cases[] = {
      {"nothing listens", refused, {}, "connection refused"},
      {"unknown host", "http://nowhere.invalid", {}, "no such host"},
      {"nothing listens at the proxy",
       "http://boothline.invalid",
       {},
       "proxy: connection refused",
       refused},
      {"unknown proxy host",
       "http://boothline.invalid",
       {},
       "no such proxy host",
       "http://nowhere.invalid:3128"},
      {"closed without a reply", "", answer([](Reply& r) { r.raw = ""; }),
       "server closed the connection without replying"},
      {"not HTTP", "", answer([](Reply& r) { r.raw = "garbage\r\n\r\n"; }), "malformed reply"},
      {"no reply in time", "", answer([](Reply& r) { r.hang = true; }), "timed out", "",
       milliseconds(100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpClient client(env, c.limit);
    handle([&](const RecordedRequest&) { return c.reply; });
    // Assigned for every case, even when empty, so that the proxy of one row does not remain for
    // the next. An empty value means no proxy.
    env.variables["HTTP_PROXY"] = c.proxy;
    // Both methods run because they take different paths: a GET may use a kept connection and a
    // POST may not, yet the cause must read the same.
    for (const char* method : {"GET", "POST"}) {
      std::string url = (c.base.empty() ? server.url() : c.base) + "/api/now-playing";
      bool post = std::string(method) == "POST";
      auto r = client.Do(
          HttpRequest{method, url, {}, post ? std::optional<std::string>("{}") : std::nullopt},
          100);
      ASSERT_FALSE(r.ok()) << method;
      EXPECT_EQ(r.error().message(),
                std::string(post ? "Post" : "Get") + " \"" + url + "\": " + c.cause);
      // The kind must be TimedOut exactly when the text says so, in both directions. Making one
      // side a std::string compares the characters; two plain char pointers would compare
      // addresses.
      EXPECT_EQ(r.error().kind() == ErrorKind::TimedOut, c.cause == std::string("timed out"))
          << method;
    }
  }
}

TEST_F(HttpClientTest, AFailedRedirectChainNamesTheRequestAsMade) {
  const testing_support::RefusingPort closed;
  const std::string gone = "http://127.0.0.1:" + std::to_string(closed.port()) + "/moved";
  // Goes from /a to /b on this server, then to a port where nothing listens, so the failure
  // happens on the third hop.
  handle([&](const RecordedRequest& r) {
    Reply reply;
    reply.status = 308;
    reply.reason = "Permanent Redirect";
    reply.headers = {{"Location", r.target == "/a" ? "/b" : gone}};
    return reply;
  });
  HttpClient client(env, milliseconds(5000));
  std::string url = server.url() + "/a";
  auto r = client.Do(HttpRequest{"POST", url, {}, "tracks"}, 100);
  ASSERT_FALSE(r.ok());
  // The refused URL is the one ending in /moved, but the caller knows only /a, so that is the one
  // named, with the method it used.
  EXPECT_EQ(r.error().message(), "Post \"" + url + "\": connection refused");
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].method, "POST");
  // The body went along to /b, since 308 keeps both method and body.
  EXPECT_EQ(reqs[1].body, "tracks");
}

TEST_F(HttpClientTest, ProxyFromTheEnvironment) {
  // Plays a proxy that answers plain requests itself and refuses to open tunnels, so nothing has
  // to reach a real host.
  HttpServer proxy([](const RecordedRequest& r) {
    Reply reply;
    if (r.method == "CONNECT") {
      reply.status = 403;
      reply.reason = "Forbidden";
    } else {
      reply.body = "via proxy";
    }
    return reply;
  });
  // One name is in capitals and the other in small letters: both spellings have to be understood.
  env.variables["HTTP_PROXY"] = proxy.url();
  env.variables["https_proxy"] = proxy.url();
  HttpClient client(env, milliseconds(5000));

  auto plain =
      get(client, "http://boothline.invalid/api/now-playing", 100, {{"Authorization", "Bearer k"}});
  ASSERT_TRUE(plain.ok()) << plain.error().message();
  // The host does not resolve, so this text can only have come from the proxy.
  EXPECT_EQ(plain.value().body, "via proxy");

  // https goes through a tunnel that this proxy refuses.
  auto secure = get(client, "https://boothline.invalid/api/now-playing");
  // When the tunnel is refused, the proxy's 403 must not be passed off as the reply of the https
  // server: the exchange fails instead.
  EXPECT_FALSE(secure.ok());

  // Loopback is never proxied.
  auto direct = get(client, server.url() + "/direct");
  ASSERT_TRUE(direct.ok()) << direct.error().message();

  auto seen = proxy.requests();
  // The plain GET and the CONNECT. The loopback request is missing here and is found at the test
  // server below, although HTTP_PROXY was set for it too.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  // The absolute form; WinHTTP spells out the default port.
  EXPECT_TRUE(seen[0].target == "http://boothline.invalid/api/now-playing" ||
              seen[0].target == "http://boothline.invalid:80/api/now-playing")
      << seen[0].target;
  // Over plain http the proxy receives the whole request, so the key is in it, still meant for the
  // server the caller named.
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer k");
  EXPECT_EQ(seen[1].method, "CONNECT");
  // A tunnel is asked for by host and port alone, with the default https port written out; the
  // path of the URL does not appear.
  EXPECT_EQ(seen[1].target, "boothline.invalid:443");
  EXPECT_FALSE(seen[1].header("Authorization"));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/direct");
}

}  // namespace
}  // namespace platform
