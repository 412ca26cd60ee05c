#pragma once

#include <chrono>
#include <optional>

#include "app/console.h"
#include "app/site.h"
#include "platform/clock.h"

namespace app {

// How long the sign-in waits before trying a service that could not be reached again.
inline constexpr std::chrono::seconds kSignInRetry{15};

// Signs in with the service's key: asks for a key while it is empty (and again each time the
// service refuses one), and tries again every 15 seconds, with the same key, while the service
// cannot be reached. On success `service.key` holds the key that signed in and the service's
// reply is returned. Nothing when the input ended before a key could be read; the user has been
// told how to give one.
std::optional<apiReply> signIn(site& service, Console& console, LineReader& in,
                               platform::Clock& clock);

}  // namespace app
