#pragma once

#include <string>
#include <string_view>

namespace text {

// Text from outside (a title, a name from the service, an error's cause, a path) as the console
// may show it: every control character, C0 (tab, line feed and carriage return included), DEL
// and C1, becomes U+FFFD, and so do the direction embeddings, overrides and isolates (U+202A to
// U+202E, U+2066 to U+2069) and every byte that is no valid UTF-8, so that no such text can move
// the cursor, retitle or clear the terminal, or make a line read in another order. Everything
// else stays as it is.
std::string printable(std::string_view s);

// The text as a reader of text would show it: every byte that is no valid UTF-8 becomes U+FFFD.
// Control characters stay.
std::string validUtf8(std::string_view s);

}  // namespace text
