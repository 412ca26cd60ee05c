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

// True when the answer may be the time of day that "get_clock" gives, as the computer writes
// its clock in any language: one short line with a digit of any script, made of digits, ".",
// ":", "h", blanks, the letters of "AM" and "PM" and characters beyond ASCII (the words and
// marks of other scripts): "09:18 AM", "21.18", "21 h 18", "21:18" in Persian digits. An empty
// answer may be a clock too. An HTML page, a JSON object, several lines or a long text are not.
// Other programs may answer so as well: what tells Network Control apart is its answers to the
// decks (readsAsNetworkControl).
bool readsAsClock(std::string_view answer);

// True when the answer is one that Network Control gives to a yes-or-no script such as
// "deck 1 loaded": yes, no, true, false, on or off in any case, or one of its error codes
// ("error:-2147024891"). Not "1" or "0", which any program may answer to anything.
bool readsAsNetworkControl(std::string_view answer);

}  // namespace network
