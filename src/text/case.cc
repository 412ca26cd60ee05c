#include "text/case.h"

#include <cstdint>
#include <cstring>

#include "text/unicode_tables.h"
#include "text/utf8.h"

namespace text {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080;

uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Lower-cases eight ASCII bytes at once: a byte gets 0x20 added when it lies in A..Z. No byte is
// above 0x7F, so the additions below never carry into the next byte.
uint64_t asciiLower8(uint64_t x) {
  const uint64_t atLeastA = x + 0x3F3F3F3F3F3F3F3F;  // high bit set where byte >= 'A'
  const uint64_t aboveZ = x + 0x2525252525252525;    // high bit set where byte > 'Z'
  return x | (((atLeastA & ~aboveZ) & kHighBits) >> 2);
}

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
    // Eight ASCII bytes on each side at a time, titles being mostly ASCII.
    if (a.size() - i >= 8 && b.size() - j >= 8) {
      const uint64_t x = load8(a.data() + i), y = load8(b.data() + j);
      if (((x | y) & kHighBits) == 0) {
        if (x != y && asciiLower8(x) != asciiLower8(y)) return false;
        i += 8;
        j += 8;
        continue;
      }
    }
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

std::string asciiLowerText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

bool equalAsciiFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace text
