#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// How many characters of one text from outside a console line shows at most, "…" included.
inline constexpr std::size_t kLongestShownField = 200;

// Text from outside (a title, a name from the service, an error's cause, a path) as the console
// may show it, within one line and the text of that one field alone:
// - every run of white space (Unicode White_Space: tab, line feed, carriage return, the line and
//   paragraph separators, no-break spaces… included) becomes one blank;
// - every other control character, C0, DEL and C1, becomes U+FFFD, and so do the direction
//   embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069) and every byte
//   that is no valid UTF-8;
// - every other format character (Unicode category Cf: the direction marks LRM, RLM and ALM,
//   zero-width spaces, the byte-order mark, tags…) is dropped, except the zero-width joiner and
//   non-joiner, which scripts and emoji need to show as written;
// - text longer than kLongestShownField characters shows its first kLongestShownField - 1 and
//   "…".
// So no such text can move the cursor, retitle or clear the terminal, make a line read in
// another order, or make what follows it look like a line of its own. Everything else stays as
// it is.
std::string printable(std::string_view s);

// The text as a reader of text would show it: every byte that is no valid UTF-8 becomes U+FFFD.
// Control characters stay.
std::string validUtf8(std::string_view s);

}  // namespace text
