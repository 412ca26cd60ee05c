#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// One character read from UTF-8 text and the number of bytes it took.
struct Rune {
  char32_t cp;
  size_t len;
};

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Reads the character that starts at byte `pos` of `s` (pos < s.size()). A byte that does not
// start a valid sequence (an overlong form, a surrogate, a value above U+10FFFF, a truncated or
// stray continuation) reads as U+FFFD and takes one byte, so reading always moves on.
Rune decodeRune(std::string_view s, size_t pos);

// Whether `s` is well-formed UTF-8 throughout.
bool isValidUtf8(std::string_view s);

// Appends the UTF-8 form of `cp`; surrogates and values above U+10FFFF append U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace text
