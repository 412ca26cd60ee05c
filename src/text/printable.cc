#include "text/printable.h"

#include "text/utf8.h"

namespace text {

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069): outside text
// carrying one could make the rest of a console line read in another order.
bool isDirectionControl(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The text with U+FFFD for every byte that is no valid UTF-8 and, when asked, for every control
// character and every direction control.
std::string replaced(std::string_view s, bool controlsToo) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const Rune r = decodeRune(s, i);
    if ((controlsToo && (isControl(r.cp) || isDirectionControl(r.cp))) ||
        (r.cp == kReplacementChar && r.len == 1)) {
      appendUtf8(out, kReplacementChar);
    } else {
      out.append(s.substr(i, r.len));
    }
    i += r.len;
  }
  return out;
}

}  // namespace

std::string printable(std::string_view s) { return replaced(s, true); }

std::string validUtf8(std::string_view s) { return replaced(s, false); }

}  // namespace text
