#include "text/case.h"

#include "text/unicode_tables.h"
#include "text/utf8.h"

namespace text {
namespace {

constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

char32_t simpleFold(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(asciiLower(static_cast<char>(c)));
  return unicode_tables::mapByRuns(unicode_tables::kFoldRuns, c);
}

char32_t simpleLower(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(asciiLower(static_cast<char>(c)));
  return unicode_tables::mapByRuns(unicode_tables::kLowerRuns, c);
}

bool equalFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char ca = a[i], cb = b[j];
    if (static_cast<unsigned char>(ca | cb) < 0x80) {
      // Both ASCII. The Kelvin sign folds to k, but it is never ASCII, so this is exact.
      if (ca != cb && asciiLower(ca) != asciiLower(cb)) return false;
      ++i;
      ++j;
      continue;
    }
    const Rune ra = decodeRune(a, i), rb = decodeRune(b, j);
    if (ra.cp != rb.cp && simpleFold(ra.cp) != simpleFold(rb.cp)) return false;
    i += ra.len;
    j += rb.len;
  }
  return i == a.size() && j == b.size();
}

std::string toLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto byte = static_cast<unsigned char>(s[i]);
    if (byte < 0x80) {
      out.push_back(asciiLower(s[i]));
      ++i;
      continue;
    }
    const Rune r = decodeRune(s, i);
    appendUtf8(out, simpleLower(r.cp));
    i += r.len;
  }
  return out;
}

}  // namespace text
