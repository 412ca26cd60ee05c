#include "text/html.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "text/ascii.h"
#include "text/utf8.h"
#include "text/windows1252.h"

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
  auto it =
      std::lower_bound(std::begin(kNamedRefs), std::end(kNamedRefs), NamedRef{name, {}}, byName);
  if (it == std::end(kNamedRefs) || it->name != name) return nullptr;
  return it;
}

uint32_t numericValue(uint32_t n) {
  if (n == 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return 0xFFFD;
  if (n >= 0x80 && n <= 0x9F) return windows1252Char(static_cast<unsigned char>(n));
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
  while (j < in.size() && (hex ? isHexDigit(in[j]) : isDigit(in[j]))) {
    n = std::min<uint32_t>(
        n * (hex ? 16 : 10) + static_cast<uint32_t>(hex ? hexValue(in[j]) : in[j] - '0'), 0x110000);
    ++j;
  }
  if (j == digits) return 0;
  if (j < in.size() && in[j] == ';') ++j;
  appendUtf8(out, numericValue(n));
  return j - i;
}

// Where the text stands: attribute values keep a legacy name without its ';' as it is when a
// letter, a digit or '=' follows it ("&reg" in "Dub&reggae").
enum class Context { Text, Attribute };

// Decodes the named reference at in[i] ("&name"), appending it; returns the length consumed,
// or 0 when no name matches or the match stays as written.
size_t namedRef(std::string_view in, size_t i, Context context, std::string& out) {
  size_t start = i + 1;
  size_t run = 0;  // letters and digits after '&', counted as far as a name could reach
  while (start + run < in.size() && run < kLongestName &&
         (isAsciiLetter(in[start + run]) || isDigit(in[start + run]))) {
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
      if (context == Context::Attribute && start + k < in.size() &&
          (isAsciiLetter(in[start + k]) || isDigit(in[start + k]) || in[start + k] == '=')) {
        return 0;
      }
      out += r->value;
      return k + 1;
    }
  }
  return 0;
}

std::string decode(std::string_view in, Context context) {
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
      used = namedRef(in, i, context, out);
    }
    if (used == 0) {
      out += '&';
      used = 1;
    }
    i += used;
  }
  return out;
}

}  // namespace

std::string decodeHtmlText(std::string_view in) { return decode(in, Context::Text); }

std::string decodeHtmlAttribute(std::string_view in) { return decode(in, Context::Attribute); }

}  // namespace text
