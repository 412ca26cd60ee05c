#pragma once

#include <optional>
#include <string_view>

#include "platform/http_client.h"
#include "text/time.h"

namespace platform {

// The wait that a reply's Retry-After asks for: delta-seconds ("120"), or an HTTP-date
// ("Wed, 21 Oct 2015 07:28:00 GMT") counted from the reply's own Date, so that the computer's
// clock, right or wrong, plays no part. Nothing when there is no Retry-After, when its value is
// neither form, or when a date comes without a Date to count from. A date already past asks for
// no wait.
std::optional<text::Duration> retryAfter(const HttpHeaders& headers);

// An HTTP-date in its one current form, "Sun, 06 Nov 1994 08:49:37 GMT", as a point in time.
std::optional<text::Time> parseHttpDate(std::string_view s);

}  // namespace platform
