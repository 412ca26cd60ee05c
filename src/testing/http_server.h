#pragma once

#include <chrono>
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
  std::string body;
  std::string raw;  // the head and body bytes exactly as received

  // The value of the first header of that name (any case), or nothing.
  std::optional<std::string> header(const std::string& name) const;
};

// What the server does with one request.
struct Reply {
  int status = 200;
  std::string reason = "OK";  // sent as is; empty sends no phrase
  std::string version = "HTTP/1.1";
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
  std::string body;
  std::chrono::milliseconds delay{0};  // wait before answering
  bool hang = false;                   // never answer; the connection stays open until shutdown
  std::optional<std::string> raw;      // send these bytes instead of a formed reply
  bool close = true;                   // close the connection after the reply
};

// A real HTTP/1.x server on 127.0.0.1 with a port the system picks, serving on its own thread
// for the length of a test. Every request is recorded; the handler (called on the server's
// thread) decides each reply.
class HttpServer {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;
  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const;
  std::string url() const;  // "http://127.0.0.1:PORT"
  std::vector<RecordedRequest> requests() const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
