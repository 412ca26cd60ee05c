#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"

namespace platform {

// Header fields as name and value, in order.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The value of the first field called `name` (compared without case); empty when there is none.
std::string headerValue(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
  std::string method;  // "GET", "POST"
  std::string url;
  // Set in this order; a later header replaces an earlier one of the same name.
  HttpHeaders headers;
  // No body: no Content-Length either. A body (even empty) goes out with its Content-Length.
  std::optional<std::string> body;
  // False: a redirect is the reply, as any other status is.
  bool followRedirects = true;
};

struct HttpResponse {
  int status = 0;
  std::string statusText;  // "503 Service Unavailable": the code and the phrase as sent
  HttpHeaders headers;     // the reply's header fields, names as sent
  std::string body;        // at most the cap given to Do
  // Whether the server that gave this reply was sent the request's Authorization header (false
  // when the request had none, or a redirect took it to a server that may not see it).
  bool sentAuthorization = false;
};

// One HTTP client for many exchanges, over the platform's transport (http_transport.h): it
// follows redirects, decides where the Authorization header may go, picks the proxy and keeps
// the time limit. Not thread-safe: one thread uses a client.
class HttpClient {
 public:
  using AbandonCheck = std::function<bool()>;

  // Goes out through the Env's transport, takes its proxies from the Env's variables and
  // measures the time limit on its clock's steady reading; the Env must outlive the client.
  // Abandons exchanges once the console interrupt has come (Env::InterruptPending): the run
  // is about to end, and nothing waits for the network meanwhile.
  HttpClient(Env& env, std::chrono::milliseconds timeout);
  HttpClient(Env& env, std::chrono::milliseconds timeout, AbandonCheck abandon);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // One exchange. Connections are kept for reuse, except that a request with a body always goes
  // on a new connection, so that it is sent at most once per exchange. The exchange has an
  // overall time limit (connecting, redirects, reading the body). Redirects are followed up to
  // 10: 301, 302, 307 and 308 with the same method and body, 303 as a GET without body. A
  // redirect from https to http is an error. Authorization goes only to the server the caller
  // named, or to its https form on the default ports when that server moves from http to
  // https. Proxies come from the environment (see proxy.h), gzip is asked for and unpacked, TLS
  // is verified against the system's trust. The exchange is abandoned as soon as the client's
  // abandon check says so: it is asked before each request goes out and about every 100 ms
  // while one waits, and an abandoned exchange ends with errAbandoned at once, whatever it had
  // sent; what it carried counts as not sent.
  //
  // Fails only when no response came; the error names the request as the caller made it, after
  // redirects too: `Get "URL": cause` (the method with only its first letter in capitals). A
  // body longer than bodyCap, or one cut off by the time limit, is returned as far as it was
  // read. errAbandoned, this very value, when the exchange was abandoned.
  Result<HttpResponse> Do(const HttpRequest& request, std::size_t bodyCap);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The error of an abandoned exchange; compare with ==, which compares identity.
extern const Error errAbandoned;

// True when the exchange of this error of Do ran out of its time limit: the server took the
// connection, or the request, and gave no whole reply in time.
bool timedOut(const Error& error);

}  // namespace platform
