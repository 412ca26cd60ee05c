#include "app/site.h"

#include <utility>

#include "platform/retry_after.h"
#include "platform/url.h"
#include "text/json_reader.h"

namespace app {

namespace {

constexpr std::size_t kBodyCap = 65536;

constexpr std::string_view kEndpoint = "/api/now-playing";

}  // namespace

apiReply readReply(std::string_view body) {
  apiReply reply;
  const text::JsonField fields[] = {
      {"ok", &reply.OK},     {"error", &reply.Error}, {"name", &reply.Name},
      {"page", &reply.Page}, {"saved", &reply.Saved}, {"requestsPlayed", &reply.RequestsPlayed},
  };
  // Fills the fields through the pointers above. An HTML page or an empty body is no error here,
  // just an empty reply.
  text::decodeLenient(body, fields, text::JsonTrailing::Ignore);
  return reply;
}

const platform::Error errBadKey("bad key", platform::ErrorKind::Refused);

site::site(platform::Env& env, std::string base, std::string key)
    : base_(std::move(base)), key_(std::move(key)), client_(env, kServiceTimeout) {}

platform::Result<apiReply> site::call(const std::string& method,
                                      const std::optional<std::string>& body) {
  platform::HttpRequest request{method,
                                base_ + std::string(kEndpoint),
                                {{"Authorization", "Bearer " + key_},
                                 {"Content-Type", "application/json"},
                                 {"User-Agent", "boothline-now-playing/" + std::string(version)}},
                                body};
  platform::Result<platform::HttpResponse> response = client_.Do(request, kBodyCap);
  if (!response.ok()) return response.error();
  const platform::HttpResponse& got = response.value();
  const int status = got.status;
  // Only a server that was sent the key can refuse it; any other 401 is a failure like the rest
  // below, tried again later.
  if (status == 401 && got.sentAuthorization) return errBadKey;
  if (status < 300 || status == 429) return readReply(got.body);  // accepted
  // A 400, 413 or 422 refused what the request carried: sent again as it is, it fails again.
  const bool content = status == 400 || status == 413 || status == 422;
  const platform::Error failed(
      "boothline said " + got.statusText,
      content ? platform::ErrorKind::RefusedContent : platform::ErrorKind::Failed);
  if (status == 503) return failed.WithRetryAfter(platform::retryAfter(got.headers));
  return failed;
}

bool site::sendsKeyInClear() const {
  // The very address call() asks for, read as the HTTP client reads it.
  const platform::Result<platform::Url> url = platform::parseUrl(base_ + std::string(kEndpoint));
  return url.ok() && url.value().scheme == "http" && !platform::isLoopbackHost(url.value().host);
}

}  // namespace app
