/*
 * Checks the service client against a real HTTP server on this computer: what call() puts on the
 * wire, how it turns statuses, bodies, redirects and failed connections into a result, and which
 * addresses sendsKeyInClear() reports. In the fixture the server answers with whatever `next`
 * holds when a request arrives, so a test sets `next`, makes the call and then reads the recorded
 * request. The record lasts for the whole test, so loops that count requests clear it before each
 * call. The tests outside the fixture make their own site, because they need a closed port, an
 * unusable address or key, or no exchange at all.
 */
#include "app/site.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/version.h"
#include "testing/fake_env.h"
#include "testing/http_server.h"

namespace app {
namespace {

using testing_support::HttpServer;
using testing_support::RecordedRequest;
using testing_support::Reply;
using Headers = std::vector<std::pair<std::string, std::string>>;

const char kKey[] = "bl_live_4f9c2e";

// The request's headers without those the platform's HTTP library adds of its own accord.
Headers ownHeaders(const RecordedRequest& r) {
  // Written in lower case, as names are lowered before the lookup. Content-Length is left out of
  // this set on purpose of the checks below: a GET must not have one, and a POST must.
  static const std::set<std::string> backend = {"host",       "accept",        "accept-encoding",
                                                "connection", "cache-control", "pragma"};
  Headers out;
  for (const auto& h : r.headers) {
    std::string name;
    // Lowers ASCII letters for the comparison only; the header is kept as it was sent, so the
    // tests also check the spelling and order of what remains.
    for (char c : h.first) name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!backend.count(name)) out.push_back(h);
  }
  return out;
}

// The world of these tests: no proxy variables, whatever the machine running them has.
testing_support::FakeEnv& env() {
  // Made on first use and kept until the program ends, so it outlives each site built on it, as
  // the site requires.
  static testing_support::FakeEnv env;
  return env;
}

class SiteTest : public ::testing::Test {
 protected:
  // Declared before the server, whose handler copies it for each reply, and the server before the
  // site, which needs its address. A test may change it between calls.
  Reply next =
      Reply::with(200, "OK", R"({"ok":true,"name":"DJ Ada","page":"https://b.example/ada"})");
  HttpServer server{[this](const RecordedRequest&) { return next; }};
  site s{env(), server.url(), kKey};
};

TEST_F(SiteTest, GetSendsKeyTypeAndAgentWithoutBody) {
  auto r = s.call("GET", std::nullopt);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // The fields stand in the order of apiReply: OK, Error, Name, Page, Saved, RequestsPlayed. The
  // body has no counts, so they stay 0.
  EXPECT_EQ(r.value(), (apiReply{true, "", "DJ Ada", "https://b.example/ada", 0, 0}));
  ASSERT_EQ(server.requests().size(), 1u);
  RecordedRequest req = server.requests()[0];
  EXPECT_EQ(req.raw.substr(0, req.raw.find("\r\n")), "GET /api/now-playing HTTP/1.1");
  EXPECT_EQ(ownHeaders(req),
            (Headers{{"Authorization", std::string("Bearer ") + kKey},
                     {"Content-Type", "application/json"},
                     {"User-Agent", "boothline-now-playing/" + std::string(version)}}));
  // The request ends with the blank line that closes the headers, so no body follows it.
  EXPECT_EQ(req.raw.substr(req.raw.size() - 4), "\r\n\r\n");
}

TEST_F(SiteTest, PostSendsTheBodyExactly) {
  struct Case {
    const char* name;
    // An empty text is still a body, unlike the nullopt of a GET: the request then carries a
    // Content-Length of 0.
    std::string body;
  } cases[] = {
      {"payload", R"({"tracks":[{"title":"Caf\u00e9","artist":"\u00c9lodie"}],"upNext":[]})"},
      {"payload that could not be written", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    auto r = s.call("POST", c.body);
    ASSERT_TRUE(r.ok()) << r.error().message();
    ASSERT_EQ(server.requests().size(), 1u);
    RecordedRequest req = server.requests()[0];
    EXPECT_EQ(req.raw.substr(0, req.raw.find("\r\n")), "POST /api/now-playing HTTP/1.1");
    EXPECT_EQ(ownHeaders(req),
              (Headers{{"Authorization", std::string("Bearer ") + kKey},
                       {"Content-Type", "application/json"},
                       {"User-Agent", "boothline-now-playing/" + std::string(version)},
                       {"Content-Length", std::to_string(c.body.size())}}));
    // Takes the last bytes of the request, as many as the body has plus four. They must be the
    // blank line and then the body, so nothing is added before or after it.
    EXPECT_EQ(req.raw.substr(req.raw.size() - c.body.size() - 4), "\r\n\r\n" + c.body);
  }
}

TEST_F(SiteTest, StatusDecidesTheOutcome) {
  const std::string full =
      R"({"ok":false,"error":"e","name":"N","page":"P","saved":2,"requestsPlayed":1})";
  // What `full` decodes to. Its "ok" is false, yet the accepted statuses below still give a
  // success: the status decides, not the body.
  const apiReply decoded{false, "e", "N", "P", 2, 1};
  struct Case {
    int status;
    std::string reason;
    const char* error;  // nullptr: success; "bad key": the refused key
    // Set in the rows for 400, 413 and 422 alone, the statuses that call() takes as a refusal of
    // what was sent.
    bool refusedContent = false;
  } cases[] = {
      {200, "OK", nullptr},
      {201, "Created", nullptr},
      {204, "No Content", nullptr},
      {429, "Too Many Requests", nullptr},
      {401, "Unauthorized", "bad key"},
      {304, "Not Modified", "boothline said 304 Not Modified"},
      {302, "Found", "boothline said 302 Found"},  // no Location: not followed
      {403, "Forbidden", "boothline said 403 Forbidden"},
      {500, "Internal Server Error", "boothline said 500 Internal Server Error"},
      {503, "Back Soon", "boothline said 503 Back Soon"},
      {502, "", "boothline said 502 Bad Gateway"},
      {400, "Bad Request", "boothline said 400 Bad Request", true},
      {413, "Payload Too Large", "boothline said 413 Payload Too Large", true},
      {422, "Unprocessable Entity", "boothline said 422 Unprocessable Entity", true},
      {404, "Not Found", "boothline said 404 Not Found"},
      {409, "Conflict", "boothline said 409 Conflict"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // HTTP allows no body in a 204 or 304 reply, so those two are sent without one.
    next = Reply::with(c.status, c.reason, c.status == 204 || c.status == 304 ? "" : full);
    auto r = s.call("POST", "{}");
    if (!c.error) {
      ASSERT_TRUE(r.ok()) << r.error().message();
      // The 204 has nothing to decode and gives a reply with its default values; the other
      // accepted statuses give the decoded one.
      EXPECT_EQ(r.value(), (next.body.empty() ? apiReply{} : decoded));
    } else if (std::string(c.error) == "bad key") {
      // signIn() looks at this kind, not at the words, when it decides to drop the key and ask for
      // another.
      EXPECT_EQ(r.error().kind(), platform::ErrorKind::Refused);
      EXPECT_EQ(r.error().message(), "bad key");
    } else {
      EXPECT_EQ(r.error().message(), c.error);
      EXPECT_EQ(r.error().kind(), c.refusedContent ? platform::ErrorKind::RefusedContent
                                                   : platform::ErrorKind::Failed);
    }
  }
  // The words alone are no refusal.
  EXPECT_EQ(platform::Error("bad key").kind(), platform::ErrorKind::Failed);
}

// Only a 503 says when to come back; its Retry-After reaches the caller as the server sent it.
TEST_F(SiteTest, AnUnavailableServiceSaysWhenToTryAgain) {
  using namespace std::chrono_literals;
  struct Case {
    int status;
    Headers headers;
    // The wait expected in the error, or nothing. A date is measured from the reply's own Date
    // header: 07:28:30 less 07:28:00 gives 30 seconds, whatever this computer's clock says. Text
    // that is neither a number nor a date gives nothing.
    std::optional<text::Duration> wait;
  } cases[] = {
      {503, {{"Retry-After", "120"}}, 120s},
      {503,
       {{"Date", "Wed, 21 Oct 2015 07:28:00 GMT"},
        {"Retry-After", "Wed, 21 Oct 2015 07:28:30 GMT"}},
       30s},
      {503, {{"Retry-After", "later"}}, std::nullopt},
      {503, {}, std::nullopt},
      {500, {{"Retry-After", "120"}}, std::nullopt},
      {429, {{"Retry-After", "120"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    next = Reply::with(c.status, "", "{}");
    next.headers = c.headers;
    auto r = s.call("POST", "{}");
    // A 429 counts as accepted, so its Retry-After has no error to travel in and is not passed on.
    EXPECT_EQ(r.ok(), c.status == 429);
    EXPECT_EQ(r.error().retryAfter(), c.wait);
  }
}

TEST_F(SiteTest, BodiesAreDecodedLeniently) {
  // Longer than the 65,536 bytes call() reads. Inside a string, it pushes the object's end past
  // the cap, and then even the name before it is not taken. As blanks after the object, which ends
  // at byte 12, it does no harm.
  std::string big(70000, 'x');
  struct Case {
    const char* name;
    std::string body;
    // A value of the wrong type, or one too large, leaves its own field at the default while the
    // fields after it are still read: "saved" as 1e999 stays 0, and "requestsPlayed" after it
    // becomes 2.
    apiReply want;
  } cases[] = {
      {"empty", "", {}},
      {"HTML page", "<html><body><h1>Welcome</h1></body></html>", {}},
      {"object not ending within 65,536 bytes", R"({"name":"A","pad":")" + big + R"("})", {}},
      {"object ending before the cap, more after",
       R"({"name":"A"})" + std::string(70000, ' ') + "{}",
       {false, "", "A", "", 0, 0}},
      {"capitals", R"({"NAME":"A","Page":"P","REQUESTSPLAYED":3})", {false, "", "A", "P", 0, 3}},
      {"2.0 and text leave the count",
       R"({"requestsPlayed":2.0,"saved":"1","name":"A","page":"P"})",
       {false, "", "A", "P", 0, 0}},
      {"two objects: the first", R"({"name":"one"}{"name":"two"})", {false, "", "one", "", 0, 0}},
      {"a lone surrogate and a number beyond a double",
       R"({"name":"DJ Ann \ud83c","saved":1e999,"page":"P","requestsPlayed":2})",
       {false, "", "DJ Ann \xEF\xBF\xBD", "P", 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    next = Reply::with(200, "OK", c.body);
    auto r = s.call("GET", std::nullopt);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r.value(), c.want);
  }
}

TEST_F(SiteTest, PathIsAppendedToBaseAsIs) {
  struct Case {
    std::string base;
    // The path expected in the request line. The base is neither trimmed nor merged with the
    // endpoint, so a slash at its end gives a double slash.
    const char* target;
  } cases[] = {
      {server.url() + "/", "//api/now-playing"},
      {server.url() + "/dj", "/dj/api/now-playing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    server.ClearRequests();
    // A site of its own, as the address is fixed when a site is made. It talks to the fixture's
    // server, which still answers with the default 200.
    site there(env(), c.base, kKey);
    ASSERT_TRUE(there.call("GET", std::nullopt).ok());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, c.target);
  }
}

// A service that moved: every request is sent on to `to`, which answers for itself.
TEST_F(SiteTest, RedirectedRequestsReachTheNewAddress) {
  struct Case {
    const char* name;
    int status;          // the old address's redirect
    Reply there;         // the new address's answer
    const char* method;  // of the request that arrives there
    bool bodyArrives;
    const char* error;  // nullptr: success
  } cases[] = {
      {"moved for good", 301, Reply::with(200, "OK", "{}"), "POST", true, nullptr},
      {"found elsewhere", 302, Reply::with(200, "OK", "{}"), "POST", true, nullptr},
      {"temporary", 307, Reply::with(200, "OK", "{}"), "POST", true, nullptr},
      {"permanent", 308, Reply::with(200, "OK", "{}"), "POST", true, nullptr},
      {"see other: handled, read the answer", 303, Reply::with(200, "OK", "{}"), "GET", false,
       nullptr},
      // The new address never had the key, so its 401 cannot be a refusal of it.
      {"another server's 401", 307, Reply::with(401, "Unauthorized", "{}"), "POST", true,
       "boothline said 401 Unauthorized"},
  };
  const std::string body = R"({"tracks":[{"title":"Song","artist":"A"}]})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so its record starts empty and must hold exactly one request
    // afterwards.
    HttpServer there([&](const RecordedRequest&) { return c.there; });
    server.ClearRequests();
    next = Reply::with(c.status, "Moved", "");
    // The first server gives no answer of its own, just the way to the second; the result of
    // call() is the second one's reply.
    next.headers = {{"Location", there.url() + "/api/now-playing"}};
    auto r = s.call("POST", body);
    if (c.error) {
      EXPECT_EQ(r.error().message(), c.error);
      // The kind must be Failed: with Refused, the sign-in would throw away a key that nobody had
      // turned down.
      EXPECT_EQ(r.error().kind(), platform::ErrorKind::Failed);
    } else {
      EXPECT_TRUE(r.ok()) << r.error().message();
    }
    ASSERT_EQ(there.requests().size(), 1u);
    RecordedRequest req = there.requests()[0];
    EXPECT_EQ(req.method, c.method);
    // A 303 turns the POST into a GET without a body. The other redirects here, 301 and 302
    // included, repeat the POST with its body.
    EXPECT_EQ(req.body, c.bodyArrives ? body : "");
    // The client drops the key when a redirect leads to another server, while the first server,
    // checked below, did receive it.
    EXPECT_FALSE(req.header("Authorization"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), std::string("Bearer ") + kKey);
  }
}

TEST(SiteFailureTest, NoReplyGivesTheClientsError) {
  int port;
  {
    // Lives just long enough to obtain a port number. Once the block ends nothing listens there,
    // so the calls below get no reply.
    HttpServer gone([](const RecordedRequest&) { return Reply{}; });
    port = gone.port();
  }
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  site s(env(), base, kKey);
  for (const char* method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    auto r = s.call(method,
                    std::string(method) == "GET" ? std::nullopt : std::optional<std::string>("{}"));
    ASSERT_FALSE(r.ok());
    // The client's message starts with the method in this spelling, with only its first letter a
    // capital, followed by the quoted address.
    std::string op = std::string(method) == "GET" ? "Get" : "Post";
    std::string prefix = op + " \"" + base + "/api/now-playing\": ";
    EXPECT_EQ(r.error().message().substr(0, prefix.size()), prefix);
    // Some cause must follow the address. Its wording depends on the platform, so only its
    // presence is checked.
    EXPECT_GT(r.error().message().size(), prefix.size());
    EXPECT_EQ(r.error().message().find(kKey), std::string::npos);
  }
}

TEST(SiteFailureTest, UnusableBaseOrKeySendsNothing) {
  HttpServer server([](const RecordedRequest&) { return Reply{}; });
  // A real, listening server stands behind these addresses, so a request that slipped out would be
  // recorded and fail the last check.
  std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
  struct Case {
    std::string base;
    std::string key;
  } cases[] = {
      {hostPort, kKey},                                // a port but no scheme
      {"http://" + hostPort + "/\x01", kKey},          // a control character
      {"http://" + hostPort, "key\r\nX-Injected: 1"},  // a key that would split the header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    site s(env(), c.base, c.key);
    auto r = s.call("GET", std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), platform::ErrorKind::Failed);
    // Even when no request can be formed, the error has the same shape as a failed exchange. The
    // checks after it make sure that it does not quote the key.
    EXPECT_EQ(r.error().message().substr(0, 5), "Get \"");
    EXPECT_EQ(r.error().message().find("key\r\n"), std::string::npos);
    EXPECT_EQ(r.error().message().find(kKey), std::string::npos);
  }
  // Checked once, after the loop, for the three cases together.
  EXPECT_TRUE(server.requests().empty());
}

TEST(SiteAddressTest, PlainHttpOnlyToThisComputer) {
  struct Case {
    const char* base;
    bool inClear;
  } cases[] = {
      {"https://boothline.example", false},
      {"https://203.0.113.7:8443/base", false},
      {"http://127.0.0.1:8080", false},
      {"http://127.255.255.254", false},
      {"http://localhost:9", false},
      {"HTTP://LocalHost", false},
      {"http://[::1]:8080", false},
      {"http://boothline.example", true},
      {"HTTP://boothline.example:443", true},
      {"http://128.0.0.1", true},
      {"http://10.0.0.2", true},
      {"http://127.0.0.1.boothline.example", true},
      {"http://localhost.boothline.example", true},
      {"http://127.0.0.1@boothline.example", true},  // the host is after the '@'
      {"http://boothline.example?127.0.0.1", true},  // the query is no host
      {"http://[::ffff:127.0.0.1]", true},           // only ::1 counts as this computer's
      {"http://0x7f.1", true},
      {"http://127.0.0.09:8123", true},  // a leading zero: looked up as a name
      {"http://127.00.0.099:8123", true},
      {"http://127.0.0.010", true},  // a leading zero: octal to some
      {"http://0127.0.0.1", true},
      {"http://127.1", true},
      {"http://2130706433", true},
      {"http://[0:0:0:0:0:0:0:1]", true},
      {"boothline.example", false},  // no address: call() names the fault
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    site s(env(), c.base, kKey);
    // Works on the text of the address alone: no call() is made here, so the example hosts are not
    // contacted. The endpoint is appended first, as in call(), so for the base with a '?' it
    // becomes part of the query and the host stays the same.
    EXPECT_EQ(s.sendsKeyInClear(), c.inClear);
  }
}

}  // namespace
}  // namespace app
