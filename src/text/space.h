#pragma once

#include <string_view>

namespace text {

// Unicode White_Space: tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000. Not U+FEFF (the byte-order mark).
bool isSpace(char32_t c);

// The text without the white space at its start and end. Invalid UTF-8 bytes are not space.
std::string_view trimSpace(std::string_view s);

}  // namespace text
