#include "text/space.h"

#include "text/unicode_tables.h"
#include "text/utf8.h"

namespace text {

bool isSpace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return unicode_tables::inRanges(unicode_tables::kSpaceRanges, c);
}

std::string_view trimSpace(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    const Rune r = decodeRune(s, start);
    if (!isSpace(r.cp)) break;
    start += r.len;
  }
  // From the end: a character ends at `end` when it starts at one of the three bytes before the
  // last one, or at the last one, and its decoded length reaches exactly to `end`.
  size_t end = s.size();
  while (end > start) {
    size_t begin = end - 1;
    while (begin > start && end - begin < 4 &&
           (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80) {
      --begin;
    }
    const Rune r = decodeRune(s, begin);
    if (begin + r.len != end) break;  // the last byte is invalid on its own: not space
    if (!isSpace(r.cp)) break;
    end = begin;
  }
  return s.substr(start, end - start);
}

}  // namespace text
