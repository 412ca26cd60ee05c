/*
 * Converts between UTF-8 bytes and code points, keeping no state between calls. The decoder picks
 * length and second-byte range from the lead byte, then folds in six bits per continuation byte.
 * The validator skips ASCII itself and hands other bytes to the decoder, telling failure from an
 * encoded U+FFFD by length.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace text {

Rune decodeRune(std::string_view s, size_t pos) {
  // With pos past the end this unsigned subtraction would wrap and defeat the length check below.
  const size_t n = s.size() - pos;
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return {b0, 1};
  constexpr Rune kBad{kReplacementChar, 1};
  // The second byte's allowed range depends on the first; it is what rules out overlong forms,
  // surrogates and values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  size_t len;
  char32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return kBad;
  }
  // Must come before s[pos + 1] is read. A cut sequence gives up its lead alone, and the next call
  // starts at the byte after it.
  if (n < len) return kBad;
  const auto b1 = static_cast<unsigned char>(s[pos + 1]);
  if (b1 < lo || b1 > hi) return kBad;
  // For C3 A9, cp is 3 here, and (3 << 6) | 0x29 gives 0xE9.
  cp = (cp << 6) | (b1 & 0x3F);
  for (size_t i = 2; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if (b < 0x80 || b > 0xBF) return kBad;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, len};
}

bool isValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    // ASCII runs, the bulk of most text, 32 bytes at a time.
    if (s.size() - i >= 32) {
      uint64_t words[4];
      std::memcpy(words, s.data() + i, sizeof words);
      // A top bit set in any of the 32 bytes survives the OR, whatever the byte order. Such a
      // block is then walked singly, with this test tried again at each new position.
      if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080u) == 0) {
        i += sizeof words;
        continue;
      }
    }
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const Rune r = decodeRune(s, i);
    if (r.cp == kReplacementChar && r.len == 1) return false;  // a real U+FFFD takes 3 bytes
    i += r.len;
  }
  return true;
}

void appendUtf8(std::string& out, char32_t cp) {
  // Done first, so the branches below see encodable values only.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace text
