/*
 * Checks the song comparison of Track and the JSON written for single tracks, arrays and optional
 * lists. Most tests walk a table and name the row in a trace, so one failing row doesn't hide the
 * others' results. Time zones are fakes with offsets set by the test, which keeps the expected
 * texts independent of the machine's own zone. The JSON tests compare whole strings, so field
 * order, escaping and the missing "artist" are all fixed by them.
 */
#include "music/track.h"

#include <gtest/gtest.h>

#include <limits>

#include "testing/fake_time_zone.h"

namespace music {
namespace {

using text::Time;

// One instant in winter and one in summer, so that the zone tests can pair each with the offset
// that fits its season.
constexpr int64_t kMarch1 = 1740859445;  // 2025-03-01T20:04:05Z
constexpr int64_t kJuly1 = 1751371445;   // 2025-07-01T12:04:05Z

// Shared by the tests where the zone plays no part; its times come out with "Z".
const platform::FakeTimeZone kUtc;

// Leaves bareTitle, length and ownTime at their defaults; without a third argument the play time
// is unset.
Track track(std::string title, std::string artist, Time playedAt = Time{}) {
  return Track{std::move(title), std::move(artist), playedAt};
}

// A history entry whose title history reading joined to its remix.
Track remixed(std::string title, std::string bare, std::string artist) {
  // Takes the full title first, then the bare one: remixed("Song (Dub)", "Song", "X").
  Track t = track(std::move(title), std::move(artist));
  t.bareTitle = std::move(bare);
  return t;
}

// Two tracks and whether they count as the same song, whichever of them is asked.
struct SameCase {
  const char* name;
  Track a;
  Track b;
  bool same;
};

// The same song, whichever source read it: case folded, one pair of quotes around a name
// ignored, as live reading drops them, and a history title also by its bare title.
TEST(TrackTest, Same) {
  const Time early = Time::fromUnix(kMarch1);
  // Five hours later than `early`: rows that use both show that the play time has no influence.
  const Time late = Time::fromUnix(kMarch1 + 5 * 3600);
  // Simple folding maps one character to one, so a sharp s never equals "ss", while its capital
  // form does equal it. The bytes \xE9 and \xE8 at the end of "Caf" are not valid UTF-8 and are
  // expected to compare equal. Some literals are split after a hex escape because a following
  // letter such as the 'e' of "Strasse" would otherwise be read as another hex digit.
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
      // Live reading drops one pair of quotes around what VirtualDJ answers.
      {"title in double quotes", track("\"Heroes\"", "David Bowie"), track("heroes", "David Bowie"),
       true},
      {"artist in single quotes", track("A", "'Ann'"), track("A", "Ann"), true},
      {"each in other quotes", track("'Heroes'", "X"), track("\"Heroes\"", "X"), true},
      {"a quote on one side only", track("\"Heroes", "X"), track("Heroes", "X"), false},
      {"quotes that do not match", track("\"Heroes'", "X"), track("Heroes", "X"), false},
      {"two pairs of quotes", track("''Heroes''", "X"), track("Heroes", "X"), false},
      {"quotes inside", track("Say \"Hi\"", "X"), track("Say Hi", "X"), false},
      // History reading joins the remix to the title; live reading names the song without.
      {"title with its remix", remixed("Song (Club Mix)", "Song", "X"), track("SONG", "X"), true},
      {"the remix in the live title", remixed("Song (Dub)", "Song", "X"), track("song (dub)", "X"),
       true},
      {"two remixes of the song", remixed("Song (Dub)", "Song", "X"),
       remixed("Song (Club Mix)", "Song", "X"), true},
      {"bare title in quotes", remixed("'Heroes' (Single Version)", "'Heroes'", "X"),
       track("Heroes", "X"), true},
      {"the remix's artist differs", remixed("Song (Club Mix)", "Song", "X"), track("Song", "Y"),
       false},
      {"only the remix matches", remixed("Song (Club Mix)", "Song", "X"), track("Club Mix", "X"),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.same(c.b), c.same);
    // Asked the other way round as well, because same treats the two bare titles in separate
    // branches: a remix on the left matches through goesBy, one on the right through the second
    // half of the condition.
    EXPECT_EQ(c.b.same(c.a), c.same);
  }
}

// A track and the exact JSON expected for it in UTC.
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
    ASSERT_TRUE(appendTrackJson(out, c.track, kUtc));
    EXPECT_EQ(out, c.want);
  }
}

// The local time is the UTC time plus the offset, followed by the offset itself. For India 5 *
// 3600 + 1800 = 19800 seconds turn 20:04:05 into 01:34:05 on the next day, with "+05:30".
// Fractions lose their trailing zeros: 123456700 ns gives ".1234567" and 500000000 ns gives ".5".
// The unset time is the exception: it keeps its UTC form whatever the offset.
TEST(TrackTest, PlayedAtInTheLocalZone) {
  constexpr int kHour = 3600;
  struct {
    const char* name;
    // Seconds to add to UTC; negative west of Greenwich.
    int offset;
    Time t;
    const char* want;
  } cases[] = {
      {"Berlin, winter, 100 ns", 1 * kHour, Time::fromUnix(kMarch1, 123456700),
       "2025-03-01T21:04:05.1234567+01:00"},
      {"Berlin, winter", 1 * kHour, Time::fromUnix(kMarch1), "2025-03-01T21:04:05+01:00"},
      {"Berlin, summer", 2 * kHour, Time::fromUnix(kJuly1), "2025-07-01T14:04:05+02:00"},
      {"New York, winter", -5 * kHour, Time::fromUnix(kMarch1, 500000000),
       "2025-03-01T15:04:05.5-05:00"},
      {"UTC", 0, Time::fromUnix(kMarch1), "2025-03-01T20:04:05Z"},
      {"London, winter", 0, Time::fromUnix(kMarch1, 120000000), "2025-03-01T20:04:05.12Z"},
      {"India, half an hour", 5 * kHour + 1800, Time::fromUnix(kMarch1),
       "2025-03-02T01:34:05+05:30"},
      {"unset in Berlin", 1 * kHour, Time{}, "0001-01-01T00:00:00Z"},
      {"unset in New York", -5 * kHour, Time{}, "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so no offset carries over to the next.
    const platform::FakeTimeZone zone(c.offset);
    std::string out;
    ASSERT_TRUE(appendTrackJson(out, Track{"A", "", c.t}, zone));
    EXPECT_EQ(out, std::string(R"({"title":"A","playedAt":")") + c.want + "\"}");
  }
}

TEST(TrackTest, PlayedAtTakesTheOffsetInForceThen) {
  // Summer time begins in Berlin at 2025-03-30T01:00:00Z.
  platform::FakeTimeZone berlin(3600);
  // From this second on the zone is two hours ahead instead of one.
  berlin.changeAt(Time::fromUnix(1743296400), 7200);
  std::string out;
  // Two plays one second apart, on either side of the change: 00:59:59Z becomes 01:59:59+01:00 and
  // 01:00:00Z becomes 03:00:00+02:00. Both go through one call, so the offset has to be looked up
  // for each track and not once for the array.
  ASSERT_TRUE(appendTrackArrayJson(
      out, {Track{"A", "", Time::fromUnix(1743296399)}, Track{"B", "", Time::fromUnix(1743296400)}},
      berlin));
  EXPECT_EQ(out, R"([{"title":"A","playedAt":"2025-03-30T01:59:59+01:00"},)"
                 R"({"title":"B","playedAt":"2025-03-30T03:00:00+02:00"}])");
}

TEST(TrackTest, YearPushedPastDecemberByTheOffsetFails) {
  const Time last = Time::fromUnix(253402300799);  // 9999-12-31T23:59:59Z
  std::string out;
  // One hour ahead, the local time is 00:59:59 on the first day of year 10000, which cannot be
  // written although the UTC year is still 9999.
  EXPECT_FALSE(appendTrackJson(out, Track{"A", "", last}, platform::FakeTimeZone(3600)));
  // After a failure the content of `out` is unspecified, so it is emptied before the next
  // comparison.
  out.clear();
  // Five hours behind, the same instant is 18:59:59 on the last day of 9999 and can be written.
  ASSERT_TRUE(appendTrackJson(out, Track{"A", "", last}, platform::FakeTimeZone(-5 * 3600)));
  EXPECT_EQ(out, R"({"title":"A","playedAt":"9999-12-31T18:59:59-05:00"})");
}

// Absent and empty lists must stay distinct in the JSON, and tracks keep the order they have in
// the vector.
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
    // Starts with text already in place, as when a list is written into a larger object.
    std::string out = "{\"tracks\":";
    ASSERT_TRUE(appendTrackListJson(out, c.list, kUtc));
    // The prefix {"tracks": is 10 characters long; what follows it is the list alone.
    EXPECT_EQ(std::string_view(out).substr(10), c.want);
  }
}

TEST(TrackTest, UnwritableYearsFail) {
  // 253402300800 is the first second of year 10000; one more day keeps the time in that year under
  // any real zone offset.
  const Time year10000 = Time::fromUnix(253402300800 + 86400);  // 10000-01-02T00:00:00Z
  // 400 days back from the start of year 1 is more than the 366 days of year 0, so this falls in
  // year -1.
  const Time yearMinus1 = Time{Time::kZeroSeconds - 400 * 86400LL, 0};
  for (Time t : {year10000, yearMinus1, Time{std::numeric_limits<int64_t>::max(), 0}}) {
    SCOPED_TRACE(t.sec);
    std::string out;
    EXPECT_FALSE(appendTrackJson(out, track("A", "B", t), kUtc));
    out.clear();
    // The first track can be written and the second cannot: one bad time fails the whole list.
    EXPECT_FALSE(
        appendTrackListJson(out, std::vector<Track>{track("A", "B"), track("C", "D", t)}, kUtc));
  }
}

}  // namespace
}  // namespace music
