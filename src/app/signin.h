#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "app/console.h"
#include "app/site.h"
#include "platform/env.h"

namespace app {

// How long the sign-in waits before trying a service that could not be reached again.
inline constexpr std::chrono::seconds kSignInRetry{15};

// The longest key taken; real keys are far shorter.
inline constexpr std::size_t kLongestKey = 1024;

// Whether the key could ever be sent: not longer than kLongestKey bytes, and free of control
// characters (C0, DEL and C1), such as the markers a terminal puts around pasted text.
bool validKey(std::string_view key);

// Signs in with the service's key: asks for a key while it is empty (and again each time the
// service refuses one), and tries again every 15 seconds (a Sleep of the Env's clock), with the
// same key, while the service cannot be reached; that is told when it starts, when its cause
// changes, and otherwise at most once every kFailureRepeat (FailureNotice). A key that is not valid
// is not sent: the user is told and asked for another, as for a refused key. What is typed at the
// prompt is not shown. On success `service.key()` holds the key that signed in and the service's
// reply is returned. Nothing when the input ended before a key could be read; the user has been
// told how to give one.
std::optional<apiReply> signIn(site& service, Console& console, InputReader& in,
                               platform::Env& env);

}  // namespace app
