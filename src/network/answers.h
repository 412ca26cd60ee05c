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

// The text without one pair of double quotes or apostrophes around it, as unquote drops them.
std::string_view withoutQuotes(std::string_view text);

// True when the answer reads as the time of day that "get_clock" gives: one short line holding
// hours and minutes, maybe seconds, maybe with one word beside them such as AM or PM
// ("09:18 AM", "9:18 PM", "21:18", "21:18:05", "9:18PM"). Whatever else another program may
// answer is not a clock: an HTML page, a JSON object, an empty answer, a long text.
bool readsAsClock(std::string_view answer);

}  // namespace network
