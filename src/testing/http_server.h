#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A request as a test server received it.
struct RecordedRequest {
  std::string method;
  std::string target;   // "/api/now-playing", "/query?script=…"
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;                                          // chunked bodies come here decoded
  std::string raw;     // the head and body bytes exactly as received
  int connection = 0;  // which connection it came on: 1 for the first accepted, and so on

  // The value of the first header of that name (any case), or nothing.
  std::optional<std::string> header(const std::string& name) const;
};

// What the server does with one request. In order: wait `delay`; send `raw` if given, else the
// formed reply (unless `hang` is set); then, if `hang` is set, send nothing more and keep the
// connection open until the server shuts down. A `raw` of "" with `close` closes the connection
// without answering.
struct Reply {
  int status = 200;
  std::string reason = "OK";  // sent as is; empty sends no phrase ("HTTP/1.1 404 ")
  std::string version = "HTTP/1.1";
  // Content-Length (and, when `close` is set, "Connection: close") is added unless given here.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds delay{0};  // wait before answering
  bool hang = false;                   // never answer (or, after `raw`, answer no further)
  std::optional<std::string> raw;      // send these bytes instead of a formed reply
  bool close = true;                   // close the connection after the reply
  // Send the body in pieces of this many bytes with `tricklePause` before each (0: at once).
  std::size_t trickleBytes = 0;
  std::chrono::milliseconds tricklePause{0};

  // A plain reply with this status line and body.
  static Reply with(int status, std::string reason, std::string body = "") {
    Reply r;
    r.status = status;
    r.reason = std::move(reason);
    r.body = std::move(body);
    return r;
  }
};

// A real HTTP/1.x server on 127.0.0.1 with a port the system picks, serving on its own threads
// (one per connection) for the length of a test. Every request is recorded; the handler is
// called for one request at a time and decides each reply. The destructor stops everything,
// hanging and half-read connections included.
class HttpServer {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;
  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const;
  std::string url() const;                        // "http://127.0.0.1:PORT"
  std::vector<RecordedRequest> requests() const;  // safe to call while serving
  void ClearRequests();
  // Waits until `count` requests are recorded, or `limit` has passed; says whether they are.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const;
  int connections() const;  // how many connections were accepted so far
  // Replaces the handler, for the requests from now on.
  void SetHandler(Handler handler);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
