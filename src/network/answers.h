#pragma once

#include <string>
#include <string_view>

namespace network {

// Readers of Network Control answers. They hold no state.

// True exactly when the trimmed, lower-cased answer is "true", "yes", "on" or "1".
bool yes(std::string_view answer);

// The answer as a text value: trimmed, one pair of matching quotes (double or single) removed,
// and empty when it begins with "error" in any case, which is how VirtualDJ reports a failed
// script.
std::string unquote(std::string_view answer);

}  // namespace network
