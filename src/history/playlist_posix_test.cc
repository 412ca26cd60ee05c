// Clock times in a playlist against a real time zone, set through TZ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "history/playlist.h"

namespace history {
namespace {

class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(ParseHistoryTimeZone, ClockTimeOnTheFilesLocalDay) {
  TimeZone zone("EST5EDT,M3.2.0,M11.1.0");
  const std::string text = "#EXTVDJ:<time>7:05</time><title>A</title>\n";
  const text::Time want = text::Time::fromUnix(1714561500);  // 2024-05-01T11:05:00Z
  // Midnight at the start of 1 May in New York, and late that evening, when it is already
  // 2 May in UTC: the local date counts.
  for (int64_t day : {1714536000, 1714620600}) {
    SCOPED_TRACE(day);
    const auto got = parseHistory(text, text::Time::fromUnix(day));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].PlayedAt, want);
  }
}

TEST(ParseHistoryTimeZone, LastPlayTimeNearTheYear10000) {
  // 9999-12-31T23:00:00Z is still 9999 in New York but 10000 in Tokyo.
  const std::string text =
      "#EXTVDJ:<lastplaytime>253402297200</lastplaytime><time>1:00</time><title>A</title>\n";
  {
    TimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    const auto got = parseHistory(text, text::Time::fromUnix(1714536000));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].PlayedAt, text::Time::fromUnix(253402297200));
  }
  {
    TimeZone zone("JST-9");
    const auto got = parseHistory(text, text::Time::fromUnix(1714536000));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].PlayedAt, text::Time::fromUnix(1714492800));  // 2024-05-01T01:00+09:00
  }
}

}  // namespace
}  // namespace history
