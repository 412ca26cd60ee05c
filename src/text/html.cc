#include "text/html.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace text {

namespace {

struct NamedRef {
  std::string_view name;   // with its ';' where it has one
  std::string_view value;  // UTF-8
};

constexpr NamedRef kNamedRefs[] = {
#include "text/html_entities.inc"
};

constexpr bool byName(const NamedRef& a, const NamedRef& b) { return a.name < b.name; }
static_assert(std::is_sorted(std::begin(kNamedRefs), std::end(kNamedRefs), byName));

// The longest name, ';' included, and the longest legacy name (without ';').
constexpr size_t kLongestName = 32;
constexpr size_t kLongestLegacyName = 6;

const NamedRef* findNamed(std::string_view name) {
  auto it = std::lower_bound(std::begin(kNamedRefs), std::end(kNamedRefs), NamedRef{name, {}},
                             byName);
  if (it == std::end(kNamedRefs) || it->name != name) return nullptr;
  return it;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHex(char c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// What numeric references to 0x80..0x9F stand for (zero: the code point itself).
constexpr char16_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

uint32_t numericValue(uint32_t n) {
  if (n == 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return 0xFFFD;
  if (n >= 0x80 && n <= 0x9F && kC1Replacements[n - 0x80] != 0) return kC1Replacements[n - 0x80];
  return n;
}

// Decodes the numeric reference at in[i] ("&#..."), appending it; returns the length consumed,
// or 0 when no digits follow.
size_t numericRef(std::string_view in, size_t i, std::string& out) {
  size_t j = i + 2;
  bool hex = j < in.size() && (in[j] == 'x' || in[j] == 'X');
  if (hex) ++j;
  size_t digits = j;
  uint32_t n = 0;  // saturates just above the last code point
  while (j < in.size() && (hex ? isHex(in[j]) : isDigit(in[j]))) {
    n = std::min<uint32_t>(n * (hex ? 16 : 10) + (hex ? hexValue(in[j]) : in[j] - '0'), 0x110000);
    ++j;
  }
  if (j == digits) return 0;
  if (j < in.size() && in[j] == ';') ++j;
  appendUtf8(out, numericValue(n));
  return j - i;
}

// Decodes the named reference at in[i] ("&name"), appending it; returns the length consumed,
// or 0 when no name matches.
size_t namedRef(std::string_view in, size_t i, std::string& out) {
  size_t start = i + 1;
  size_t run = 0;  // letters and digits after '&', counted as far as a name could reach
  while (start + run < in.size() && run < kLongestName &&
         (isAlpha(in[start + run]) || isDigit(in[start + run]))) {
    ++run;
  }
  if (run < kLongestName && start + run < in.size() && in[start + run] == ';') {
    if (const NamedRef* r = findNamed(in.substr(start, run + 1))) {
      out += r->value;
      return run + 2;
    }
  }
  for (size_t k = std::min(run, kLongestLegacyName); k >= 2; --k) {
    if (const NamedRef* r = findNamed(in.substr(start, k))) {
      out += r->value;
      return k + 1;
    }
  }
  return 0;
}

}  // namespace

std::string decodeHtmlText(std::string_view in) {
  size_t amp = in.find('&');
  if (amp == std::string_view::npos) return std::string(in);
  std::string out(in.substr(0, amp));
  out.reserve(in.size());
  size_t i = amp;
  while (i < in.size()) {
    if (in[i] != '&') {
      size_t next = std::min(in.find('&', i), in.size());
      out.append(in.substr(i, next - i));
      i = next;
      continue;
    }
    size_t used = 0;
    if (i + 1 < in.size() && in[i + 1] == '#') {
      used = numericRef(in, i, out);
    } else {
      used = namedRef(in, i, out);
    }
    if (used == 0) {
      out += '&';
      used = 1;
    }
    i += used;
  }
  return out;
}

}  // namespace text
