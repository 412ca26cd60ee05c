#include "platform/retry_after.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "text/ascii.h"

namespace platform {

namespace {

// Longer waits than this are all the same to any caller; the cap keeps the arithmetic in range.
constexpr int64_t kMaxSeconds = 1'000'000'000;

// The number that `count` digits at `at` spell; nothing when any of them is no digit.
std::optional<int> digitsAt(std::string_view s, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!text::isDigit(s[i])) return std::nullopt;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

int indexIn(std::string_view word, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    if (word == names[i]) return i;
  }
  return -1;
}

}  // namespace

std::optional<text::Time> parseHttpDate(std::string_view s) {
  static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // "Sun, 06 Nov 1994 08:49:37 GMT": every part has its fixed place.
  if (s.size() != 29 || s.substr(3, 2) != ", " || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' ||
      s[19] != ':' || s[22] != ':' || s.substr(25) != " GMT") {
    return std::nullopt;
  }
  if (indexIn(s.substr(0, 3), kDays, 7) < 0) return std::nullopt;
  const int month = indexIn(s.substr(8, 3), kMonths, 12) + 1;
  const auto day = digitsAt(s, 5, 2);
  const auto year = digitsAt(s, 12, 4);
  const auto hour = digitsAt(s, 17, 2);
  const auto minute = digitsAt(s, 20, 2);
  const auto second = digitsAt(s, 23, 2);
  if (month == 0 || !day || !year || !hour || !minute || !second) return std::nullopt;
  // 60 is a leap second.
  if (!text::validDate(*year, month, *day) || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  return text::Time::fromUnix(
      text::secondsFromCivil(text::Civil{*year, month, *day, *hour, *minute, *second, 0}));
}

std::optional<text::Duration> retryAfter(const HttpHeaders& headers) {
  const std::string value = headerValue(headers, "Retry-After");
  if (value.empty()) return std::nullopt;
  if (text::isDigit(value[0])) {
    int64_t seconds = 0;
    for (char c : value) {
      if (!text::isDigit(c)) return std::nullopt;
      seconds = std::min(seconds * 10 + (c - '0'), kMaxSeconds);
    }
    return std::chrono::seconds(seconds);
  }
  const std::optional<text::Time> when = parseHttpDate(value);
  const std::optional<text::Time> sent = parseHttpDate(headerValue(headers, "Date"));
  if (!when || !sent) return std::nullopt;
  if (*when <= *sent) return text::Duration::zero();
  return std::min<text::Duration>(*when - *sent, std::chrono::seconds(kMaxSeconds));
}

}  // namespace platform
