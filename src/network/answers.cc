#include "network/answers.h"

#include "text/ascii.h"
#include "text/case.h"
#include "text/quotes.h"
#include "text/space.h"
#include "text/utf8.h"

namespace network {

namespace {

// The longest answer that can be a clock: the time and a word or two such as "a.m.", or a
// marker in another script.
constexpr std::size_t kClockMax = 32;

// The zeros of the decimal digits of the scripts beyond ASCII that Windows writes clocks in
// (Arabic, Persian, N'Ko, the Indic scripts, Thai, Lao, Tibetan, Myanmar, Khmer, Mongolian,
// full width): each is followed by its nine other digits.
constexpr char32_t kDigitZeros[] = {
    0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66,
    0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x17E0, 0x1810, 0xFF10,
};

bool isAnyDigit(char32_t c) {
  if (c >= '0' && c <= '9') return true;
  for (char32_t zero : kDigitZeros) {
    if (c >= zero && c <= zero + 9) return true;
  }
  return false;
}

// An ASCII character that a clock may hold: digits, the separators, "h" (Canadian French) and
// the letters of AM and PM ("a.m.", "p. m.").
bool clockAscii(char c) {
  const char lower = text::asciiLower(c);
  return text::isDigit(c) || c == '.' || c == ':' || c == ' ' || c == '\t' || lower == 'h' ||
         lower == 'a' || lower == 'm' || lower == 'p';
}

// Network Control's error answers: "error:" and a number, as "error:-2147024891".
bool isErrorCode(std::string_view s) {
  constexpr std::string_view kPrefix = "error:";
  if (s.size() <= kPrefix.size() || !text::equalAsciiFold(s.substr(0, kPrefix.size()), kPrefix)) {
    return false;
  }
  std::size_t at = kPrefix.size();
  if (s[at] == '-') ++at;
  if (at == s.size() || s.size() - at > 10) return false;  // a 32-bit code
  for (; at < s.size(); ++at) {
    if (!text::isDigit(s[at])) return false;
  }
  return true;
}

}  // namespace

bool yes(std::string_view answer) {
  const std::string word = text::toLower(std::string(text::trimSpace(answer)));
  return word == "true" || word == "yes" || word == "on" || word == "1";
}

std::string unquote(std::string_view answer) {
  std::string value(text::withoutQuotes(text::trimSpace(answer)));
  const std::string lower = text::toLower(value);
  if (lower.size() >= 5 && lower.compare(0, 5, "error") == 0) return "";
  return value;
}

bool readsAsClock(std::string_view answer) {
  const std::string_view s = text::trimSpace(answer);
  if (s.empty()) return true;
  if (s.size() > kClockMax) return false;
  bool digit = false;
  for (std::size_t at = 0; at < s.size();) {
    const text::Rune r = text::decodeRune(s, at);
    if (r.cp < 0x80 && !clockAscii(static_cast<char>(r.cp))) return false;
    // Line ends and other breaks: several lines are no clock. Invalid UTF-8 is no clock either.
    if (r.cp == text::kReplacementChar || r.cp == 0x2028 || r.cp == 0x2029 || r.cp == 0x85) {
      return false;
    }
    digit = digit || isAnyDigit(r.cp);
    at += r.len;
  }
  return digit;
}

bool readsAsNetworkControl(std::string_view answer) {
  const std::string_view s = text::trimSpace(answer);
  const std::string word = text::toLower(s);
  return word == "yes" || word == "no" || word == "true" || word == "false" || word == "on" ||
         word == "off" || isErrorCode(s);
}

}  // namespace network
