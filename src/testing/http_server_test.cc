/*
 * Tests HttpServer over real loopback connections, with requests written out byte by byte and
 * replies compared as raw text. RawClient is the shared tool: it connects in its constructor,
 * sends what it is given and reads until the server closes or a marker appears. The cases cover
 * recording, the forming of replies, kept connections, shutdown with clients still attached, many
 * connections in a row, and timing.
 */
#include "testing/http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/env.h"
#include "testing/socket.h"

namespace testing_support {
namespace {

// For the test's own sockets, which may outlive a server.
const NetStartup netForTests;

// A bare TCP client, so that the bytes on the wire are exactly the test's.
class RawClient {
 public:
  explicit RawClient(int port) {
    s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<unsigned short>(port));
    // The outcome is kept for the test to assert on. The socket stays blocking, so receive() can
    // simply wait in recv.
    connected_ = connect(s_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { closeSocket(s_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  void send(const std::string& bytes) { sendSome(s_, bytes.data(), bytes.size()); }
  // Reads until the server closes the connection, or until `until` appears.
  std::string receive(const std::string& until = "") {
    std::string got;
    char buf[4096];
    for (;;) {
      // Looked at before each recv: on a connection the server keeps open, another read after the
      // marker came would block.
      if (!until.empty() && got.find(until) != std::string::npos) return got;
      int n = static_cast<int>(recv(s_, buf, sizeof buf, 0));
      // A close and an error both end the reading, and what came before is still returned.
      if (n <= 0) return got;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  Socket s_;
  bool connected_ = false;
};

TEST(HttpServerTest, RecordsRequestsAsReceived) {
  HttpServer server([](const RecordedRequest&) { return Reply{}; });
  const std::string chunked =
      "POST /c?x=1 HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nX-Dup: 1\r\nx-dup: "
      "2\r\n\r\n"
      "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\n\r\n";
  RawClient client(server.port());
  ASSERT_TRUE(client.connected());
  // In two pieces, the second in the middle of the body.
  client.send(chunked.substr(0, 90));
  // The first 90 bytes end between the "\r" and "\n" after "hello", so the decoder finds that
  // chunk one byte short and must start again when the rest arrives.
  client.send(chunked.substr(90));
  // Returns when the server closes after its reply; the request was recorded before that, so no
  // further wait is needed.
  client.receive();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/c?x=1");
  EXPECT_EQ(r.version, "HTTP/1.1");
  // Joined from chunks of 5 and 6 bytes, with the extension on the second size line ignored.
  EXPECT_EQ(r.body, "hello world");
  EXPECT_EQ(r.raw, chunked);
  // The lookup ignores case and gives the first of the two values, while the list below keeps both
  // with their own spelling.
  EXPECT_EQ(r.header("x-DUP"), "1");
  ASSERT_EQ(r.headers.size(), 4u);
  EXPECT_EQ(r.headers[3], (std::pair<std::string, std::string>{"x-dup", "2"}));
  EXPECT_EQ(r.connection, 1);
}

TEST(HttpServerTest, FormsReplies) {
  struct Case {
    const char* name;
    Reply reply;
    std::string want;
  } cases[] = {
      {"defaults", Reply{}, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"no phrase, a header, a body",
       [] {
         Reply r;
         r.status = 404;
         r.reason = "";
         r.headers = {{"X-A", "b"}};
         r.body = "gone";
         return r;
       }(),
       "HTTP/1.1 404 \r\nX-A: b\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone"},
      {"HTTP/1.0 with its own length",
       [] {
         Reply r;
         r.version = "HTTP/1.0";
         // In lower case to show that the check for a given length ignores case; otherwise a
         // second Content-Length would be added.
         r.headers = {{"content-length", "2"}};
         r.body = "ok";
         return r;
       }(),
       "HTTP/1.0 200 OK\r\ncontent-length: 2\r\nConnection: close\r\n\r\nok"},
      {"raw bytes",
       [] {
         Reply r;
         // Sent as it stands, with no header added. `close` is still true by default, so receive()
         // comes to an end.
         r.raw = "HTTP/1.1 200\r\n\r\nanything";
         return r;
       }(),
       "HTTP/1.1 200\r\n\r\nanything"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case; its handler may hold `c` by reference because the server is gone
    // before the loop moves on.
    HttpServer server([&](const RecordedRequest&) { return c.reply; });
    RawClient client(server.port());
    client.send("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(client.receive(), c.want);
  }
}

TEST(HttpServerTest, KeepsConnectionsOpenWhenAsked) {
  HttpServer server([](const RecordedRequest& r) {
    Reply reply;
    reply.close = false;
    reply.body = r.target;
    return reply;
  });
  RawClient client(server.port());
  // Two requests in one write: both answered in order on the same connection.
  client.send(
      "GET /one HTTP/1.1\r\nHost: h\r\n\r\nPOST /two HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
  // The marker is needed here, as the server does not close this connection. "/two" ends the
  // second body, so both replies are in by then.
  std::string got = client.receive("/two");
  EXPECT_EQ(got,
            "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n/one"
            "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n/two");
  // The body of the second request shows that the first was cut from the buffer at the right byte.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body, "abc");
  EXPECT_EQ(requests[1].connection, 1);
  EXPECT_EQ(server.connections(), 1);
}

TEST(HttpServerTest, StopsPromptlyWithConnectionsHangingAndHalfRead) {
  // The clients stay connected while the server shuts down.
  std::optional<RawClient> hanging, halfRead, slow;
  auto server = std::make_unique<HttpServer>([](const RecordedRequest&) {
    Reply reply;
    reply.hang = true;
    return reply;
  });
  hanging.emplace(server->port());
  hanging->send("GET / HTTP/1.1\r\n\r\n");
  halfRead.emplace(server->port());
  halfRead->send("POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nonly a part");
  slow.emplace(server->port());
  slow->send("GET / HT");
  // Only the first client sends a whole request, so a count of 1 means that the server has the one
  // to be left hanging. The other two are never recorded.
  ASSERT_TRUE(server->WaitForRequests(1, std::chrono::seconds(10)));
  auto start = platform::systemEnv().clock().Steady();
  server.reset();
  // The hanging thread is woken by the stop, and the reading ones notice it after a poll of 20 ms
  // at most, so a second leaves ample room.
  EXPECT_LT(platform::systemEnv().clock().Steady() - start, std::chrono::seconds(1));
  EXPECT_EQ(hanging->receive(), "");  // closed without an answer
}

TEST(HttpServerTest, ServesManyShortConnections) {
  HttpServer server([](const RecordedRequest&) { return Reply{}; });
  for (int i = 0; i < 100; ++i) {
    RawClient client(server.port());
    client.send("GET / HTTP/1.0\r\n\r\n");
    // The reply says HTTP/1.1 even to a 1.0 request, as the version comes from the Reply and not
    // from the client. The status line is 15 characters long.
    ASSERT_EQ(client.receive().substr(0, 15), "HTTP/1.1 200 OK") << i;
  }
  // Counts all that were accepted, including those whose threads have ended and been joined.
  EXPECT_EQ(server.connections(), 100);
}

TEST(HttpServerTest, DelaysAndTrickles) {
  HttpServer server([](const RecordedRequest&) {
    Reply reply;
    reply.delay = std::chrono::milliseconds(100);
    reply.body = "abcdef";
    reply.trickleBytes = 2;
    reply.tricklePause = std::chrono::milliseconds(50);
    return reply;
  });
  auto start = platform::systemEnv().clock().Steady();
  RawClient client(server.port());
  client.send("GET / HTTP/1.1\r\n\r\n");
  std::string got = client.receive();
  // The delay of 100 ms plus three pieces of 2 bytes with 50 ms before each makes 250 ms. The
  // clock starts before the connection is made, so the measured time can only be longer.
  EXPECT_GE(platform::systemEnv().clock().Steady() - start, std::chrono::milliseconds(250));
  // The pieces must join up to the whole body, with nothing lost or put between them.
  EXPECT_EQ(got.substr(got.size() - 6), "abcdef");
}

}  // namespace
}  // namespace testing_support
