#include "network/answers.h"

#include "text/ascii.h"
#include "text/case.h"
#include "text/space.h"

namespace network {

namespace {

// The longest answer that can be a clock: the time and a word or two such as "a.m.", or a
// marker in another script.
constexpr std::size_t kClockMax = 24;

// A byte of the words beside the time: a letter, a dot, a blank, or part of a character beyond
// ASCII (a marker in another script, or the narrow no-break space some systems put before PM).
bool wordByte(char c) {
  return text::isAsciiLetter(c) || c == '.' || c == ' ' || static_cast<unsigned char>(c) >= 0x80;
}

// Reads two digits at `at` into `value`, which must be below `limit`.
bool twoDigits(std::string_view s, std::size_t at, int limit, int& value) {
  if (at + 2 > s.size() || !text::isDigit(s[at]) || !text::isDigit(s[at + 1])) return false;
  value = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return value < limit;
}

}  // namespace

bool yes(std::string_view answer) {
  const std::string word = text::toLower(std::string(text::trimSpace(answer)));
  return word == "true" || word == "yes" || word == "on" || word == "1";
}

std::string_view withoutQuotes(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

std::string unquote(std::string_view answer) {
  std::string value(withoutQuotes(text::trimSpace(answer)));
  const std::string lower = text::toLower(value);
  if (lower.size() >= 5 && lower.compare(0, 5, "error") == 0) return "";
  return value;
}

bool readsAsClock(std::string_view answer) {
  const std::string_view s = text::trimSpace(answer);
  if (s.size() > kClockMax) return false;
  std::size_t at = 0;
  while (at < s.size() && wordByte(s[at])) ++at;
  // The hours: one or two digits, up to 24 (the end of a day).
  int hours = 0;
  const std::size_t hoursAt = at;
  while (at < s.size() && at - hoursAt < 2 && text::isDigit(s[at])) {
    hours = hours * 10 + (s[at++] - '0');
  }
  if (at == hoursAt || hours > 24) return false;
  int minutes = 0;
  if (at >= s.size() || s[at] != ':' || !twoDigits(s, at + 1, 60, minutes)) return false;
  at += 3;
  int seconds = 0;
  if (at < s.size() && s[at] == ':') {
    if (!twoDigits(s, at + 1, 61, seconds)) return false;  // 60: a leap second
    at += 3;
  }
  while (at < s.size() && wordByte(s[at])) ++at;
  return at == s.size();
}

}  // namespace network
