#include "platform/retry_after.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(RetryAfterTest, SecondsOrADateCountedFromTheReplysDate) {
  const std::string date = "Wed, 21 Oct 2015 07:28:00 GMT";
  struct Case {
    const char* name;
    HttpHeaders headers;
    std::optional<text::Duration> wait;
  } cases[] = {
      {"seconds", {{"Retry-After", "120"}}, 120s},
      {"no wait", {{"Retry-After", "0"}}, 0s},
      {"name in any case", {{"retry-after", "7"}}, 7s},
      {"seconds beyond any range", {{"Retry-After", "99999999999999999999999"}}, 1'000'000'000s},
      {"a date", {{"Date", date}, {"Retry-After", "Wed, 21 Oct 2015 07:28:45 GMT"}}, 45s},
      {"a date across midnight and a leap year's end",
       {{"Date", "Thu, 31 Dec 2015 23:59:30 GMT"},
        {"Retry-After", "Fri, 01 Jan 2016 00:00:10 GMT"}},
       40s},
      {"a date already past",
       {{"Date", date}, {"Retry-After", "Wed, 21 Oct 2015 07:27:00 GMT"}},
       0s},
      {"none", {{"Date", date}}, std::nullopt},
      {"empty", {{"Retry-After", ""}}, std::nullopt},
      {"negative", {{"Retry-After", "-5"}}, std::nullopt},
      {"a fraction", {{"Retry-After", "1.5"}}, std::nullopt},
      {"a word after", {{"Retry-After", "30 seconds"}}, std::nullopt},
      {"garbage", {{"Retry-After", "soon"}}, std::nullopt},
      {"a date without the reply's Date",
       {{"Retry-After", "Wed, 21 Oct 2015 07:28:45 GMT"}},
       std::nullopt},
      {"a date in an old form",
       {{"Date", date}, {"Retry-After", "Wednesday, 21-Oct-15 07:28:45 GMT"}},
       std::nullopt},
      {"a date in another zone",
       {{"Date", date}, {"Retry-After", "Wed, 21 Oct 2015 07:28:45 CET"}},
       std::nullopt},
      {"a day that does not exist",
       {{"Date", date}, {"Retry-After", "Thu, 30 Feb 2015 07:28:45 GMT"}},
       std::nullopt},
      {"a date whose Date is garbage",
       {{"Date", "yesterday"}, {"Retry-After", "Wed, 21 Oct 2015 07:28:45 GMT"}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(retryAfter(c.headers), c.wait);
  }
}

TEST(RetryAfterTest, HttpDateKeepsToItsOneForm) {
  EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), text::Time::fromUnix(784111777));
  for (const char* bad : {"Sun, 06 Nov 1994 08:49:37 GMT ", "Sun, 6 Nov 1994 08:49:37 GMT",
                          "Sun 06 Nov 1994 08:49:37 GMT", "Sun, 06 nov 1994 08:49:37 GMT",
                          "Sun, 06 Nov 1994 24:00:00 GMT", "Sun, 06 Nov 1994 08:60:00 GMT",
                          "Xyz, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 94 08:49:37 GMT",
                          "Sun Nov  6 08:49:37 1994", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parseHttpDate(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace platform
