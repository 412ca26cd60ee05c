#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace platform {

struct HttpRequest {
  std::string method;  // "GET", "POST"
  std::string url;
  // Set in this order; a later header replaces an earlier one of the same name.
  std::vector<std::pair<std::string, std::string>> headers;
  // No body: no Content-Length either. A body (even empty) goes out with its Content-Length.
  std::optional<std::string> body;
};

struct HttpResponse {
  int status = 0;
  std::string statusText;  // "503 Service Unavailable": the code and the phrase as sent
  std::string body;        // at most the cap given to Do
};

// One HTTP client for many exchanges: connections are kept for reuse. Each exchange has an
// overall time limit (connecting, redirects, reading the body). Redirects are followed up to 10
// and Authorization never goes to another host or port. Proxies come from the environment
// (see proxy.h), gzip is asked for and unpacked, TLS is verified against the system's trust.
// Not thread-safe: one thread uses a client.
class HttpClient {
 public:
  explicit HttpClient(std::chrono::milliseconds timeout);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // One exchange. Fails only when no response came; the error reads
  // `Get "URL": cause` (the method with only its first letter in capitals). A body longer than
  // bodyCap, or one cut off by the time limit, is returned as far as it was read.
  Result<HttpResponse> Do(const HttpRequest& request, std::size_t bodyCap);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
