#include "text/printable.h"

#include "text/space.h"
#include "text/unicode_tables.h"
#include "text/utf8.h"

namespace text {

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069): outside text
// carrying one could make the rest of a console line read in another order.
bool isDirectionControl(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Unicode category Cf, the invisible format characters.
bool isFormat(char32_t c) { return unicode_tables::inRanges(unicode_tables::kFormatRanges, c); }

bool isJoiner(char32_t c) { return c == 0x200C || c == 0x200D; }

bool isInvalid(const Rune& r) { return r.cp == kReplacementChar && r.len == 1; }

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";     // U+2026
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string printable(std::string_view s) {
  std::string out;
  out.reserve(s.size() < 4 * kLongestShownField ? s.size() : 4 * kLongestShownField);
  std::size_t shown = 0;  // characters in `out`
  std::size_t cut = 0;    // the length of `out` at kLongestShownField - 1 characters
  bool blank = false;     // a run of white space waits for the next character shown
  auto show = [&](std::string_view character) {
    if (shown == kLongestShownField - 1) cut = out.size();
    out.append(character);
    ++shown;
  };
  for (size_t i = 0; i < s.size() && shown <= kLongestShownField;) {
    const Rune r = decodeRune(s, i);
    const std::string_view character = s.substr(i, r.len);
    i += r.len;
    if (isSpace(r.cp)) {
      blank = true;
      continue;
    }
    const bool replaced = isInvalid(r) || isControl(r.cp) || isDirectionControl(r.cp);
    // Any other format character shows nothing: dropped, and a run of white space around it
    // stays one.
    if (!replaced && isFormat(r.cp) && !isJoiner(r.cp)) continue;
    if (blank) show(" ");
    blank = false;
    show(replaced ? kReplacement : character);
  }
  if (blank && shown <= kLongestShownField) show(" ");
  if (shown > kLongestShownField) {
    out.resize(cut);
    out.append(kEllipsis);
  }
  return out;
}

std::string validUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const Rune r = decodeRune(s, i);
    if (isInvalid(r)) {
      appendUtf8(out, kReplacementChar);
    } else {
      out.append(s.substr(i, r.len));
    }
    i += r.len;
  }
  return out;
}

}  // namespace text
