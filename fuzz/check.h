#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace fuzz {

// Ends the run as a crash when a property fails, naming it; libFuzzer then keeps the input.
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", property);
  std::abort();
}

inline std::string_view bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Whether `s` is well-formed UTF-8 (RFC 3629), checked apart from the text layer's reader.
inline bool wellFormedUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t follow;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      follow = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      follow = 2;
      if (lead == 0xE0) lo = 0xA0;  // no overlong forms
      if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      follow = 3;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    if (s.size() - i - 1 < follow) return false;
    if (at(i + 1) < lo || at(i + 1) > hi) return false;
    for (size_t k = 2; k <= follow; ++k) {
      if (at(i + k) < 0x80 || at(i + k) > 0xBF) return false;
    }
    i += follow + 1;
  }
  return true;
}

// The text as the program reads it: each byte that starts no valid sequence becomes U+FFFD.
inline std::string asRead(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const text::Rune r = text::decodeRune(s, i);
    text::appendUtf8(out, r.cp);
    i += r.len;
  }
  return out;
}

}  // namespace fuzz
