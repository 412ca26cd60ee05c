#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_client.h"
#include "platform/proxy.h"
#include "platform/url.h"
#include "text/time.h"

namespace platform {

// One request without redirects, as HttpClient hands it to the platform's HTTP library.
struct HttpHop {
  std::string method;
  Url url;
  HttpHeaders headers;  // final: no duplicates
  std::optional<std::string> body;
  std::optional<Proxy> proxy;
};

// What came back from one hop.
struct HttpHopResult {
  bool responded = false;  // the head of a reply arrived
  bool abandoned = false;  // the abandon check said so before the exchange ended
  std::string cause;       // why not, in plain words ("connection refused", "timed out")
  bool timedOut = false;   // why not: the time the hop was given ran out
  int status = 0;
  std::string reason;   // the phrase as the server sent it, maybe empty
  HttpHeaders headers;  // the reply's header fields, in order
  std::string body;     // unpacked, at most the cap; cut short by the cap or the deadline
};

// One line of a reply's head read as a header field: "Name: value" with the white space around
// the value trimmed. Nothing for a status line, an empty line or a line without a field name.
std::optional<std::pair<std::string, std::string>> headerField(std::string_view line);

// The platform's HTTP library behind HttpClient, one hop at a time: libcurl on Linux, WinHTTP
// on Windows; made by the Env (Env::NewHttpTransport). Redirects and proxy choice are
// HttpClient's.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Sends the hop and reads its reply. Connections stay open between hops, but a hop with a
  // body always goes on a new connection and is never sent twice. The hop may take `left`, what
  // HttpClient's deadline leaves of the exchange on the Env's steady reading (at least 1 ms is
  // given); the library counts it down as the hop goes. While the hop waits, `abandon` (when
  // set) is asked about every kAbandonCheckPeriod; when it says so the hop ends at once,
  // abandoned, and its connection is dropped. The causes of failure use the same words on
  // every platform.
  virtual HttpHopResult Exchange(const HttpHop& hop, text::Duration left, std::size_t bodyCap,
                                 const std::function<bool()>& abandon) = 0;
};

// How often a waiting hop asks whether it is abandoned.
inline constexpr std::chrono::milliseconds kAbandonCheckPeriod{100};

// The platform's transport; only the real Env calls it.
std::unique_ptr<HttpTransport> makeHttpTransport();

}  // namespace platform
