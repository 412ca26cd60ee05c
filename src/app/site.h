#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/version.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/http_client.h"
#include "text/time.h"

namespace app {

// The time limit of one exchange with the service: connecting, redirects and the reply body.
inline constexpr std::chrono::seconds kServiceTimeout{15};

// The service's reply. Every field stays empty, false or 0 unless the reply body fills it.
struct apiReply {
  bool OK = false;             // "ok"
  std::string Error;           // "error"
  std::string Name;            // "name": the DJ's name
  std::string Page;            // "page": the address of the DJ's page
  int64_t Saved = 0;           // "saved"
  int64_t RequestsPlayed = 0;  // "requestsPlayed"

  bool operator==(const apiReply&) const = default;
};

// The reply read leniently from a reply body; fields that the body does not fill stay empty.
apiReply readReply(std::string_view body);

// The error that means "the service refused the key", of the kind platform::ErrorKind::Refused;
// call() returns it, and callers tell it by its kind.
extern const platform::Error errBadKey;

// The client of the service's now-playing endpoint: one per run, made with the address and any
// key the run starts with; the sign-in sets the key, and the poll-and-send loop posts with it.
// It owns its HTTP client, made on the Env with kServiceTimeout. Not thread-safe.
class site {
 public:
  // The Env must outlive the site.
  site(platform::Env& env, std::string base, std::string key);

  // One exchange with base + "/api/now-playing". `body` is the JSON text to send (the caller
  // passes "" when its payload could not be written), or nothing for a request without a body.
  // The reply is decoded leniently from the first 65,536 bytes of the body for a status below 300
  // or 429. Any other status is an error: errBadKey for 401 from a server that was sent the key,
  // "boothline said <status text>" for the rest (a 401 from a server a redirect took the key away
  // from included), with a 503's Retry-After in the error (Error::retryAfter) when it reads, and
  // of the kind platform::ErrorKind::RefusedContent for a 400, 413 or 422; and the HTTP client's
  // error when no reply came. The key never appears in an error.
  platform::Result<apiReply> call(const std::string& method,
                                  const std::optional<std::string>& body);

  // Whether call() would send the key in the clear to another computer: the address is plain
  // http to a host that is not this computer's (localhost, 127.0.0.0/8, [::1], where tests and
  // demonstrations run the service), spelt the one way every reader takes alike
  // (platform::isLoopbackHost): "127.0.0.09" is a name that a name server would answer. An
  // address that does not read as one is left to call(), whose error names the fault.
  bool sendsKeyInClear() const;

  // The service's address, as the run resolved it.
  const std::string& base() const { return base_; }
  // The key that call() sends; empty while the sign-in has none.
  const std::string& key() const { return key_; }
  void SetKey(std::string key) { key_ = std::move(key); }

 private:
  std::string base_;
  std::string key_;
  platform::HttpClient client_;
};

}  // namespace app
