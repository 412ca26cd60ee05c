#include "music/track.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/local_time.h"

namespace music {
namespace {

using text::Time;

constexpr int64_t kMarch1 = 1740859445;  // 2025-03-01T20:04:05Z

Track track(std::string title, std::string artist, Time playedAt = Time{}) {
  return Track{std::move(title), std::move(artist), playedAt};
}

struct SameCase {
  const char* name;
  Track a;
  Track b;
  bool same;
};

TEST(TrackTest, Same) {
  const Time early = Time::fromUnix(kMarch1);
  const Time late = Time::fromUnix(kMarch1 + 5 * 3600);
  const SameCase cases[] = {
      {"identical", track("Dancing Queen", "ABBA", early), track("Dancing Queen", "ABBA", early),
       true},
      {"case only, hours apart", track("DANCING QUEEN", "ABBA", early),
       track("Dancing Queen", "Abba", late), true},
      {"unset and set time", track("Dancing Queen", "ABBA"), track("Dancing Queen", "ABBA", late),
       true},
      {"title differs", track("Dancing Queen", "ABBA"), track("Waterloo", "ABBA"), false},
      {"artist differs", track("Dancing Queen", "ABBA"), track("Dancing Queen", "Abba Gold"),
       false},
      {"trailing space in title", track("Dancing Queen ", "ABBA"), track("Dancing Queen", "ABBA"),
       false},
      {"trailing space in artist", track("Dancing Queen", "ABBA "), track("Dancing Queen", "ABBA"),
       false},
      {"empty artist against one", track("Dancing Queen", ""), track("Dancing Queen", "ABBA"),
       false},
      {"both artists empty, titles match", track("Dancing Queen", ""), track("dancing queen", ""),
       true},
      {"both artists empty, titles differ", track("Dancing Queen", ""), track("Waterloo", ""),
       false},
      {"both empty", track("", ""), track("", ""), true},
      {"E acute", track("\xC3\x89t\xC3\xA9", "\xC3\x89lodie"),
       track("\xC3\xA9T\xC3\x89", "\xC3\xA9LODIE"), true},
      {"sharp s and ss",
       track("Stra\xC3\x9F"
             "e",
             ""),
       track("Strasse", ""), false},
      {"capital sharp s and sharp s", track("\xE1\xBA\x9E", ""), track("\xC3\x9F", ""), true},
      {"Kelvin sign and k",
       track("\xE2\x84\xAA"
             "ilo",
             ""),
       track("kilo", ""), true},
      {"single-byte code page letters", track("Caf\xE9", "X"), track("Caf\xE8", "x"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.same(c.b), c.same);
    EXPECT_EQ(c.b.same(c.a), c.same);
  }
}

struct JsonCase {
  const char* name;
  Track track;
  std::string_view want;
};

TEST(TrackTest, JsonOfUnsetTime) {
  const JsonCase cases[] = {
      {"title and artist", track("Dancing Queen", "ABBA"),
       R"({"title":"Dancing Queen","artist":"ABBA","playedAt":"0001-01-01T00:00:00Z"})"},
      {"no artist", track("Dancing Queen", ""),
       R"({"title":"Dancing Queen","playedAt":"0001-01-01T00:00:00Z"})"},
      {"empty title", track("", "ABBA"),
       R"({"title":"","artist":"ABBA","playedAt":"0001-01-01T00:00:00Z"})"},
      {"nothing set", track("", ""), R"({"title":"","playedAt":"0001-01-01T00:00:00Z"})"},
      {"artist of one space", track("A", " "),
       R"({"title":"A","artist":" ","playedAt":"0001-01-01T00:00:00Z"})"},
      {"html characters", track("<R&B>", "Tom & Jerry"),
       R"({"title":"\u003cR\u0026B\u003e","artist":"Tom \u0026 Jerry","playedAt":"0001-01-01T00:00:00Z"})"},
      {"non-ascii unchanged", track("Caf\xC3\xA9", "\xC3\x89lodie"),
       "{\"title\":\"Caf\xC3\xA9\",\"artist\":\"\xC3\x89lodie\",\"playedAt\":\"0001-01-01T00:00:"
       "00Z\"}"},
      {"quotes, controls and invalid bytes", track("\"Hi\"\tthere\\", "Caf\xE9"),
       R"({"title":"\"Hi\"\tthere\\","artist":"Caf\ufffd","playedAt":"0001-01-01T00:00:00Z"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    ASSERT_TRUE(appendTrackJson(out, c.track));
    EXPECT_EQ(out, c.want);
  }
}

TEST(TrackTest, JsonCarriesTheLocalOffset) {
  // The exact text per zone is tested in track_posix_test.cc; here, the time goes out as the
  // local time text of that instant, in whatever zone this computer is.
  const Time t = Time::fromUnix(kMarch1, 120000000);
  std::string out;
  ASSERT_TRUE(appendTrackJson(out, track("A", "B", t)));
  EXPECT_EQ(out, R"({"title":"A","artist":"B","playedAt":")" +
                     *text::timeText(t, platform::localOffset(t)) + "\"}");
}

TEST(TrackTest, JsonOfLists) {
  const Track a = track("Dancing Queen", "ABBA");
  const Track b = track("Waterloo", "");
  struct {
    const char* name;
    TrackList list;
    std::string_view want;
  } cases[] = {
      {"absent", std::nullopt, "null"},
      {"empty", std::vector<Track>{}, "[]"},
      {"one", std::vector<Track>{a},
       R"([{"title":"Dancing Queen","artist":"ABBA","playedAt":"0001-01-01T00:00:00Z"}])"},
      {"two in order", std::vector<Track>{b, a},
       R"([{"title":"Waterloo","playedAt":"0001-01-01T00:00:00Z"},)"
       R"({"title":"Dancing Queen","artist":"ABBA","playedAt":"0001-01-01T00:00:00Z"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "{\"tracks\":";
    ASSERT_TRUE(appendTrackListJson(out, c.list));
    EXPECT_EQ(std::string_view(out).substr(10), c.want);
  }
}

TEST(TrackTest, UnwritableYearsFail) {
  const Time year10000 = Time::fromUnix(253402300800 + 86400);  // 10000-01-02T00:00:00Z
  const Time yearMinus1 = Time{Time::kZeroSeconds - 400 * 86400LL, 0};
  for (Time t : {year10000, yearMinus1, Time{std::numeric_limits<int64_t>::max(), 0}}) {
    SCOPED_TRACE(t.sec);
    std::string out;
    EXPECT_FALSE(appendTrackJson(out, track("A", "B", t)));
    out.clear();
    EXPECT_FALSE(appendTrackListJson(out, std::vector<Track>{track("A", "B"), track("C", "D", t)}));
  }
}

}  // namespace
}  // namespace music
