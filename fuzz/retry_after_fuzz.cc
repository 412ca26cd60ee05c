// A reply's Retry-After and Date from arbitrary bytes: the text before the first line break is
// the Retry-After, the rest the Date.

#include <chrono>
#include <cstdio>

#include "check.h"
#include "platform/retry_after.h"
#include "text/time.h"

namespace {

using fuzz::require;

// A point in time in the one current form of an HTTP-date, without its day name.
std::string withoutDayName(text::Time t) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const text::Civil c = text::civilFromSeconds(t.sec);
  char out[32];
  std::snprintf(out, sizeof out, "%02d %s %04lld %02d:%02d:%02d GMT", c.day, kMonths[c.month - 1],
                static_cast<long long>(c.year), c.hour, c.minute, c.second);
  return out;
}

void checkDate(std::string_view in) {
  const std::optional<text::Time> t = platform::parseHttpDate(in);
  if (!t) return;
  require(in.size() == 29, "a date is read only in its one form");
  // A leap second reads as the first second of the next minute.
  if (in.substr(23, 2) != "60") {
    require(withoutDayName(*t) == in.substr(5), "a date read is the date written");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  const std::size_t cut = in.find('\n');
  const std::string_view asked = in.substr(0, cut);
  const std::string_view date = cut == std::string_view::npos ? "" : in.substr(cut + 1);
  checkDate(asked);
  checkDate(date);

  const platform::HttpHeaders headers = {{"Date", std::string(date)},
                                         {"Retry-After", std::string(asked)}};
  const std::optional<text::Duration> wait = platform::retryAfter(headers);
  if (!wait) return 0;
  require(*wait >= text::Duration::zero(), "no wait is negative");
  require(*wait <= std::chrono::seconds(1'000'000'000), "every wait is capped");
  bool digits = !asked.empty();
  for (char c : asked) digits = digits && c >= '0' && c <= '9';
  if (digits) {
    require(*wait % std::chrono::seconds(1) == text::Duration::zero(), "seconds are whole");
  } else {
    require(platform::parseHttpDate(asked) && platform::parseHttpDate(date),
            "a wait that is no number comes from two dates");
  }
  return 0;
}
