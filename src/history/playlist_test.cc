/*
 * Runs playlist text through parseHistory, which cuts it at line feeds and passes the lines to one
 * parser, and compares the resulting tracks with hand-written expectations or with what tag reads
 * from the same line. The tables cover titles, artists, play times, song lengths and the title
 * before a remix is joined, and fileTitle is checked on bare paths. Times depend on the zone and
 * the day handed to the parser, so the tests pass a fake zone with a known offset and get the same
 * results on a machine in another zone. The time zone tests at the end swap in other offsets to
 * show where the local date, not the UTC one, decides.
 */
#include "history/playlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "history/playlist_test_support.h"
#include "history/tag.h"
#include "testing/fake_time_zone.h"

namespace history {
namespace {

// The tests' zone: UTC (the cases of other zones set their own).
const platform::FakeTimeZone kUtc;

// The local clock time on a day.
text::Time local(int year, int month, int day, int hour = 0, int minute = 0) {
  // Goes through the same fake zone that the parser gets, so local(2024, 5, 1, 7, 5) is the
  // instant expected for a clock time of 7:05 on a playlist of 1 May 2024. It stops at minutes
  // because playlist clock times have none smaller: 07:05:00 is rejected.
  return kUtc.FromLocal(text::Civil{year, month, day, hour, minute, 0, 0});
}

// The play time expected when an entry has neither a usable lastplaytime nor a usable clock time.
// It also serves as the playlist's day in tests that do not look at play times.
text::Time unset() { return text::Time{}; }

// One expected track. The song length and the title before the remix are left out here, as they
// have tests of their own.
struct Want {
  std::string title;
  std::string artist;
  text::Time played;
};

// The text is a std::string, not a C string, because the UTF-16 case contains NUL bytes that would
// end a C string early.
struct Case {
  const char* name;
  std::string text;
  // In file order; an empty list means that the text must give no entry.
  std::vector<Want> want;
};

void expectEntries(const std::vector<music::Track>& got, const std::vector<Want>& want) {
  // The loop indexes both lists by the same i, so it may run only when the sizes agree. A failed
  // assertion here leaves this helper alone; the calling test goes on with its next case.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(got[i].Title, want[i].title);
    EXPECT_EQ(got[i].Artist, want[i].artist);
    EXPECT_EQ(got[i].PlayedAt, want[i].played)
        << got[i].PlayedAt.sec << " against " << want[i].played.sec;
  }
}

// The line "#EXTVDJ:<title>A</title>" in little-endian UTF-16, with its byte-order mark FF FE. The
// final \0 belongs to the line feed, and the compiler adds one more NUL; the table therefore
// passes sizeof minus 1, which drops the added one and keeps the text's own.
const char kUtf16[] =
    "\xFF\xFE#\0E\0X\0T\0V\0D\0J\0:\0<\0t\0i\0t\0l\0e\0>\0A\0<\0/\0t\0i\0t\0l\0e\0>\0\n\0";

// An untitled entry line or an info line waits for a path line, which uses it up. After
// "#EXTINF:1,A - B", the blank lines, #EXTM3U and an #EXTVDJ without a colon leave it waiting;
// C:\x.mp3 completes it as B by A, and C:\y.mp3 then finds nothing waiting and makes no entry. A
// new entry or info line replaces what waits, so an untitled entry followed by another entry is
// lost.
TEST(ParseHistory, Table) {
  // Lies in November 2023, while the playlists are dated 1 May 2024, so an expected time shows at
  // once whether it came from lastplaytime or from the clock time.
  const text::Time t1 = text::Time::fromUnix(1700000000);  // 2023-11-14 22:13:20 UTC
  // In the midnight case, a clock time earlier than the one before it moves the day on by one.
  // 22:50 and 23:55 are on 1 May, an equal 23:55 stays there, and 0:10 starts 2 May. The
  // unreadable time changes nothing. Entry F takes its lastplaytime, yet its 3:00 still counts, so
  // the 1:00 after it starts 3 May although that line makes no entry. 2:00 and 23:00 stay on 3
  // May, and 0:05 starts 4 May.
  const Case cases[] = {
      {"entry line",
       "#EXTVDJ:<time>22:19</time><lastplaytime>1700000000</lastplaytime>"
       "<filesize>4244095</filesize><artist>Ann</artist><title>Song</title>\n"
       "D:\\Music\\Ann - Song.mp3\n",
       {{"Song", "Ann", t1}}},
      {"CR LF line ends",
       "#EXTVDJ:<artist>Ann</artist><title>Song</title><lastplaytime>1700000000</lastplaytime>\r\n"
       "D:\\Music\\Ann - Song.mp3\r\n"
       "#EXTINF:200,Bo - Tune\r\nD:\\Music\\x.mp3\r\n",
       {{"Song", "Ann", t1}, {"Tune", "Bo", unset()}}},
      {"header and byte-order marks",
       "\xEF\xBB\xBF#EXTM3U\n\xEF\xBB\xBF#EXTVDJ:<title>A</title>\n"
       "#EXTINF:1,X - Y\n \xEF\xBB\xBF#EXTVDJ:<title>B</title>\n",
       {{"A", "", unset()}, {"Y", "X", unset()}}},
      {"last line without LF",
       "#EXTVDJ:<title>A</title>\n#EXTVDJ:<title>B</title>",
       {{"A", "", unset()}, {"B", "", unset()}}},
      {"lower-case directive is a comment", "#extvdj:<title>A</title>\n#EXTinf:1,B\nx.mp3", {}},
      {"blank title makes no entry", "#EXTVDJ:<title> </title>\n", {}},
      {"title trimmed, artist decoded",
       "#EXTVDJ:<artist> Ann &amp; Bo </artist><title> Song</title>\n"
       "#EXTVDJ:<artist>Ann & Bo</artist><title>Song</title>\n",
       {{"Song", "Ann & Bo", unset()}, {"Song", "Ann & Bo", unset()}}},
      {"artist and title inside the title stay there",
       "#EXTVDJ:<artist></artist><title>Ann - Song</title>\n",
       {{"Ann - Song", "", unset()}}},
      {"two title elements: the first counts",
       "#EXTVDJ:<title>A</title><title>B</title>\n",
       {{"A", "", unset()}}},
      {"elements found as tag finds them",
       "#EXTVDJ:<timer>1:00</timer><time>7:05</time><titles>X</titles><title>A</title>\n"
       "#EXTVDJ:</title><title>A<title>B</title>\n"
       "#EXTVDJ:<artist>Ann<title>T</title></artist><remix>a</remix><remix>b</remix>\n"
       "#EXTVDJ:<title>Unclosed\nC:\\Music\\File.mp3\n",
       {{"A", "", local(2024, 5, 1, 7, 5)},
        {"A<title>B", "", unset()},
        {"T (a)", "Ann<title>T</title>", unset()},
        {"File", "", unset()}}},
      {"remix already in the title",
       "#EXTVDJ:<title>Song (Extended Mix)</title><remix>extended mix</remix>\n"
       "#EXTVDJ:<title>Bluecode [OUT NOW]</title><remix>OUT NOW</remix>\n",
       {{"Song (Extended Mix)", "", unset()}, {"Bluecode [OUT NOW]", "", unset()}}},
      {"remix added",
       "#EXTVDJ:<title>Song (Extended Mix)</title><remix>Club Mix</remix>\n",
       {{"Song (Extended Mix) (Club Mix)", "", unset()}}},
      {"remix without title", "#EXTVDJ:<remix>Club Mix</remix>\n", {}},
      {"remix with a non-ASCII letter in another case",
       "#EXTVDJ:<title>\xC3\x89t\xC3\xA9 (Club)</title><remix>\xC3\xA9T\xC3\x89</remix>\n",
       {{"\xC3\x89t\xC3\xA9 (Club)", "", unset()}}},
      {"a line that is no UTF-8 is read as Windows-1252",
       "#EXTVDJ:<title>Caf\xE9</title><remix>caf\xE8</remix>\n"
       "#EXTVDJ:<title>\x93Mi Gente\x94</title><artist>Nicol\xE1s \x81</artist>\n"
       "\xEF\xBB\xBF#EXTVDJ:<title>Se\xF1or\xA0</title>\n",
       {{"Caf\xC3\xA9 (caf\xC3\xA8)", "", unset()},
        {"\xE2\x80\x9CMi Gente\xE2\x80\x9D", "Nicol\xC3\xA1s \xC2\x81", unset()},
        {"Se\xC3\xB1or", "", unset()}}},
      {"a valid UTF-8 line stays as it is",
       "#EXTVDJ:<title>Caf\xC3\xA9 \xC3\x83\xC2\xA9</title>\n",
       {{"Caf\xC3\xA9 \xC3\x83\xC2\xA9", "", unset()}}},
      {"a stray legacy byte in a UTF-8 line: the UTF-8 letters stay",
       "#EXTVDJ:<title>Caf\xC3\xA9</title><artist>Bj\xF6rk</artist>\n"
       "#EXTINF:200,\xA0"
       "Beyonc\xC3\xA9 - Ol\xC3\xA9 \xB7 Edit\xA0\xC2\xA0\nC:\\x.mp3\n",
       {{"Caf\xC3\xA9", "Bj\xC3\xB6rk", unset()},
        {"Ol\xC3\xA9 \xC2\xB7 Edit", "Beyonc\xC3\xA9", unset()}}},
      {"each line on its own",
       "#EXTINF:215,Bj\xF6rk - J\xF3ga\n#caf\xE9\n\n"
       "C:\\M\xFAsica\\x.mp3\n#EXTINF:1,\xC3\x89l\xC3\xA9 - A\nC:\\\xE9.mp3\n"
       "#EXTVDJ:<artist>Ann</artist>\nC:\\M\xFAsica\\Canci\xF3n.mp3\n",
       {{"J\xC3\xB3ga", "Bj\xC3\xB6rk", unset()},
        {"A", "\xC3\x89l\xC3\xA9", unset()},
        {"Canci\xC3\xB3n", "Ann", unset()}}},
      {"a raw ampersand before a word stays",
       "#EXTVDJ:<title>Dub&reggae</title><artist>Rock&paradise &amp; Ann&copy Bo</artist>\n",
       {{"Dub&reggae", "Rock&paradise & Ann\xC2\xA9 Bo", unset()}}},
      {"lastplaytime wins over time",
       "#EXTVDJ:<time>07:05</time><lastplaytime>1700000000</lastplaytime><title>A</title>\n",
       {{"A", "", t1}}},
      {"lastplaytime with a plus sign",
       "#EXTVDJ:<lastplaytime>+1700000000</lastplaytime><title>A</title>\n",
       {{"A", "", t1}}},
      {"bad lastplaytime falls back to time",
       "#EXTVDJ:<time>7:05</time><lastplaytime>0</lastplaytime><title>A</title>\n"
       "#EXTVDJ:<time>7:05</time><lastplaytime>-5</lastplaytime><title>B</title>\n"
       "#EXTVDJ:<time>7:05</time><lastplaytime>abc</lastplaytime><title>C</title>\n"
       "#EXTVDJ:<time>7:05</time><lastplaytime></lastplaytime><title>D</title>\n"
       "#EXTVDJ:<time>7:05</time><lastplaytime>9223372036854775808</lastplaytime>"
       "<title>E</title>\n"
       "#EXTVDJ:<time>7:05</time><lastplaytime>17e8</lastplaytime><title>F</title>\n",
       {{"A", "", local(2024, 5, 1, 7, 5)},
        {"B", "", local(2024, 5, 1, 7, 5)},
        {"C", "", local(2024, 5, 1, 7, 5)},
        {"D", "", local(2024, 5, 1, 7, 5)},
        {"E", "", local(2024, 5, 1, 7, 5)},
        {"F", "", local(2024, 5, 1, 7, 5)}}},
      {"lastplaytime after the year 9999 falls back",
       "#EXTVDJ:<time>23:59</time><lastplaytime>300000000000</lastplaytime><title>A</title>\n"
       "#EXTVDJ:<lastplaytime>9223372036854775807</lastplaytime><title>B</title>\n",
       {{"A", "", local(2024, 5, 1, 23, 59)}, {"B", "", unset()}}},
      {"time formats",
       "#EXTVDJ:<time>0:00</time><title>B</title>\n"
       "#EXTVDJ:<time>07:05</time><title>A</title>\n"
       "#EXTVDJ:<time> 23:59 </time><title>C</title>\n"
       "#EXTVDJ:<time>7:5</time><title>D</title>\n"
       "#EXTVDJ:<time>07:05:00</time><title>E</title>\n"
       "#EXTVDJ:<time>24:00</time><title>F</title>\n"
       "#EXTVDJ:<time>9:05 PM</time><title>G</title>\n"
       "#EXTVDJ:<time>007:05</time><title>H</title>\n"
       "#EXTVDJ:<time>12:60</time><title>I</title>\n",
       {{"B", "", local(2024, 5, 1, 0, 0)},
        {"A", "", local(2024, 5, 1, 7, 5)},
        {"C", "", local(2024, 5, 1, 23, 59)},
        {"D", "", unset()},
        {"E", "", unset()},
        {"F", "", unset()},
        {"G", "", unset()},
        {"H", "", unset()},
        {"I", "", unset()}}},
      {"clock times after midnight belong to the next day, and the next",
       "#EXTVDJ:<time>22:50</time><title>A</title>\n"
       "#EXTVDJ:<time>23:55</time><title>B</title>\n"
       "#EXTVDJ:<time>23:55</time><title>C</title>\n"
       "#EXTVDJ:<time>0:10</time><title>D</title>\n"
       "#EXTVDJ:<time>bad</time><title>E</title>\n"
       "#EXTVDJ:<time>3:00</time><lastplaytime>1700000000</lastplaytime><title>F</title>\n"
       "#EXTVDJ:<time>1:00</time>\n"  // no title, no path line: still a clock time
       "#EXTVDJ:<time>2:00</time><title>G</title>\n"
       "#EXTVDJ:<time>23:00</time><title>H</title>\n"
       "#EXTVDJ:<time>0:05</time><title>I</title>\n",
       {{"A", "", local(2024, 5, 1, 22, 50)},
        {"B", "", local(2024, 5, 1, 23, 55)},
        {"C", "", local(2024, 5, 1, 23, 55)},
        {"D", "", local(2024, 5, 2, 0, 10)},
        {"E", "", unset()},
        {"F", "", t1},
        {"G", "", local(2024, 5, 3, 2, 0)},
        {"H", "", local(2024, 5, 3, 23, 0)},
        {"I", "", local(2024, 5, 4, 0, 5)}}},
      {"info line",
       "#EXTINF:215,Artist - Title - Extended\nC:\\x.mp3\n",
       {{"Title - Extended", "Artist", unset()}}},
      {"info line cut before trimming",
       "#EXTINF:1, - Intro\nC:\\a.mp3\n#EXTINF:1,Artist - \nC:\\Outro.mp3\n"
       "#EXTINF:1,  Plain  \nC:\\b.mp3\n",
       // The line is trimmed first, so "Artist - " at its end has lost its last blank.
       {{"Intro", "", unset()}, {"Artist -", "", unset()}, {"Plain", "", unset()}}},
      {"info line without display text",
       "#EXTINF:1,\nC:\\Music\\live.set.flac\n#EXTINF:1\n\\\\server\\share\\Set.mp3\n"
       "#EXTINF:1,\n.mp3\n",
       {{"live.set", "", unset()}, {"Set", "", unset()}, {"", "", unset()}}},
      {"blank and comment lines keep an info line",
       "#EXTINF:1,A - B\n\n   \n#EXTM3U\n#EXTVDJ\nC:\\x.mp3\nC:\\y.mp3\n",
       {{"B", "A", unset()}}},
      {"path line without info line", "C:\\x.mp3\n", {}},
      {"entry line replaces an info line",
       "#EXTINF:1,A - B\n#EXTVDJ:<title>C</title>\nC:\\x.mp3\n",
       {{"C", "", unset()}}},
      {"untitled entry takes the file name",
       "#EXTVDJ:<time>22:19</time><lastplaytime>1700000000</lastplaytime>"
       "<filesize>4244095</filesize>\nD:\\Music\\Some_Song.mp3\n"
       "#EXTVDJ:<artist>Ann</artist><remix>Club Mix</remix>\nD:\\Music\\Tune.flac\n"
       "#EXTVDJ:<remix>dub</remix>\nD:\\Music\\Tune (Dub).mp3\n",
       {{"Some_Song", "", t1}, {"Tune (Club Mix)", "Ann", unset()}, {"Tune (Dub)", "", unset()}}},
      {"untitled entry replaces an info line",
       "#EXTINF:1,A - B\n#EXTVDJ:<artist>Ann</artist>\n\n#note\nC:\\Music\\x.mp3\n",
       {{"x", "Ann", unset()}}},
      {"untitled entry dropped by a later entry or info line",
       "#EXTVDJ:<artist>Ann</artist>\n#EXTVDJ:<title>T</title>\nC:\\a.mp3\n"
       "#EXTVDJ:<artist>Bo</artist>\n#EXTINF:1,X - Y\nC:\\b.mp3\n",
       {{"T", "", unset()}, {"Y", "X", unset()}}},
      {"sampler pads make no entry, their ending in any letter case",
       "#EXTVDJ:<lastplaytime>1700000000</lastplaytime>\n"
       "D:\\Sampler\\Pack.zip\\808 16 Bars.vdjsample\nD:\\Music\\x.mp3\n"
       "#EXTVDJ:<lastplaytime>1700000000</lastplaytime>\nD:\\Sampler\\Horn.VDJSAMPLE\n"
       "#EXTVDJ:\nD:\\Sampler\\Siren.VdjSample\n",
       {}},
      {"untitled entry whose file name is only an extension", "#EXTVDJ:\nC:\\Music\\.mp3\n", {}},
      {"UTF-16 text gives nothing", std::string(kUtf16, sizeof kUtf16 - 1), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // parseHistory builds a new parser on each call, so a waiting info line or the last clock time
    // of one case cannot leak into the next.
    expectEntries(parseHistory(c.text, local(2024, 5, 1), kUtc), c.want);
  }
}

// A title comes from the path line only when the line names a file; a streamed track's address
// names none, and its entry is made only when the entry or info line names it.
TEST(ParseHistory, StreamedTracks) {
  const struct {
    const char* path;
    const char* title;  // from the path line; nullptr: no entry
  } cases[] = {
      {"netsearch://td172486431", nullptr},
      {"netsearch://dz3135556", nullptr},
      {"NetSearch://sc/12345", nullptr},
      {"http://radio.example/live.mp3", nullptr},
      {"https://cdn.example/track.flac?x=1", nullptr},
      {"spotify+v2.x-y://abc", nullptr},
      {"  netsearch://td172486431  ", nullptr},
      {"C:\\Music\\Intro.mp3", "Intro"},
      {"C:/Music/Intro.mp3", "Intro"},
      {"C://Music/Intro.mp3", "Intro"},
      {"\\\\server\\share\\Set.mp3", "Set"},
      {"/home/dj/Music/music::Track.mp3", "music::Track"},
      {"Music\\Relative.mp3", "Relative"},
      {"net search://x/Odd.mp3", "Odd"},
      {"://x/Odd.mp3", "Odd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = c.path;
    // The null check has to come first, since a std::string must not be built from a null pointer.
    // Null becomes an empty list, which is how expectEntries is told that no entry may come out.
    const auto fromPath = [&](const char* artist) {
      return c.title ? std::vector<Want>{{c.title, artist, unset()}} : std::vector<Want>{};
    };
    // The entry line has an artist but no title, so it waits for the path line. The artist must
    // survive the wait when the file name supplies the title.
    expectEntries(parseHistory("#EXTVDJ:<artist>Ann</artist>\n" + path + "\n", unset(), kUtc),
                  fromPath("Ann"));
    // An info line with nothing after its comma waits for the path line in the same way, but has
    // no artist to pass on.
    expectEntries(parseHistory("#EXTINF:200,\n" + path + "\n", unset(), kUtc), fromPath(""));
    // A title on the entry or info line names the track, streamed or not.
    expectEntries(parseHistory("#EXTVDJ:<artist>Ann</artist><title>Song</title>\n" + path +
                                   "\n#EXTINF:200,Ann - Tune\n" + path + "\n",
                               unset(), kUtc),
                  {{"Song", "Ann", unset()}, {"Tune", "Ann", unset()}});
  }
}

// The limit counts the line feed: a line may hold kMaxPlaylistLine - 1 bytes before it, a carriage
// return included. A longer line is dropped whole, and the entries on both sides of it must still
// come out.
TEST(ParseHistory, LineLimit) {
  // Both entries have their own title and need no path line, so they are complete whatever becomes
  // of the long line put between them.
  const std::string entry = "#EXTVDJ:<title>A</title>\n";
  const std::string after = "#EXTVDJ:<title>B</title>\n";
  // A path line that, with its LF, just fills the limit.
  std::string fits(kMaxPlaylistLine - 1, 'x');
  expectEntries(parseHistory(entry + fits + "\n" + after, unset(), kUtc),
                {{"A", "", unset()}, {"B", "", unset()}});
  // A CR counts towards the line: this one is one byte too long, and skipped.
  expectEntries(parseHistory(entry + fits + "\r\n" + after, unset(), kUtc),
                {{"A", "", unset()}, {"B", "", unset()}});
  // One byte more: that line is skipped, the next is read.
  expectEntries(parseHistory(entry + fits + "x\n" + after, unset(), kUtc),
                {{"A", "", unset()}, {"B", "", unset()}});
  // Also when it is far longer, or two in a row.
  const std::string huge(3 * kMaxPlaylistLine, 'x');
  // After a skipped line, reading must pick up exactly at the next line feed. Two in a row show
  // that the second is dropped as a line of its own and that B after it is still found.
  expectEntries(parseHistory(entry + huge + "\n" + huge + "\n" + after, unset(), kUtc),
                {{"A", "", unset()}, {"B", "", unset()}});
  // A skipped line leaves what waits for a path line waiting: it is no path line.
  expectEntries(
      parseHistory("#EXTVDJ:<artist>Ann</artist>\n" + huge + "\nD:\\Tune.mp3\n", unset(), kUtc),
      {{"Tune", "Ann", unset()}});
  // The last line, without LF, may hold one byte less than the limit.
  expectEntries(parseHistory(entry + fits, unset(), kUtc), {{"A", "", unset()}});
  // Now the last line is kMaxPlaylistLine bytes long and is skipped. A was made from the line
  // before it, so it stays.
  expectEntries(parseHistory(entry + fits + "x", unset(), kUtc), {{"A", "", unset()}});
  // An entry line that long is read whole.
  std::string longEntry = "#EXTVDJ:<title>C</title>";
  // Pads with blanks behind the closing tag, so the line reaches the longest length that is read
  // while the title stays C. The subtraction is unsigned and relies on the limit being greater
  // than the 24 bytes already there.
  longEntry += std::string(kMaxPlaylistLine - 1 - longEntry.size(), ' ');
  expectEntries(parseHistory(longEntry + "\n" + after, unset(), kUtc),
                {{"C", "", unset()}, {"B", "", unset()}});
  // The same line at the end of the text, where no line feed follows.
  expectEntries(parseHistory(longEntry, unset(), kUtc), {{"C", "", unset()}});
}

// Where the remix is joined to the title, the title as VirtualDJ's title field holds it stays
// beside it, for the one-play rule; otherwise there is none.
TEST(ParseHistory, TheTitleBeforeTheRemixStaysBeside) {
  // "club mix" is found in "Song (Club Mix)" whatever the letter case, so nothing is joined and
  // the bare title stays empty. "Dub" is not in the file name "Tune", so the title becomes "Tune
  // (Dub)" and "Tune" is kept beside it. An empty bare title thus means that the title was not
  // changed.
  const struct {
    const char* name;
    const char* text;
    const char* title;
    const char* bare;
  } cases[] = {
      {"remix joined", "#EXTVDJ:<title>Song</title><remix>Club Mix</remix>\n", "Song (Club Mix)",
       "Song"},
      {"remix already in the title",
       "#EXTVDJ:<title>Song (Club Mix)</title><remix>club mix</remix>\n", "Song (Club Mix)", ""},
      {"no remix", "#EXTVDJ:<title>Song</title>\n", "Song", ""},
      {"title from the file name", "#EXTVDJ:<remix>Dub</remix>\nD:\\Music\\Tune.mp3\n",
       "Tune (Dub)", "Tune"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<music::Track> got = parseHistory(c.text, unset(), kUtc);
    // Must stop the test on failure, because the next lines read the first element.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Title, c.title);
    EXPECT_EQ(got[0].bareTitle, c.bare);
  }
}

TEST(ParseHistory, SongLength) {
  using std::chrono::milliseconds;
  // Lengths are decimal seconds: 245.37 gives 245370 milliseconds. A missing, empty or negative
  // value, one with a colon or an exponent, or one over a day (86400 seconds) gives the zero
  // duration. In the last row the entry has no title yet, so its 61 seconds must be held until the
  // path line names it.
  const struct {
    const char* text;
    text::Duration want;
  } cases[] = {
      {"#EXTVDJ:<title>A</title><songlength>245.37</songlength>\n", milliseconds(245370)},
      {"#EXTVDJ:<songlength>180</songlength><title>A</title>\n", milliseconds(180000)},
      {"#EXTVDJ:<songlength>0.5</songlength><title>A</title>\n", milliseconds(500)},
      {"#EXTVDJ:<songlength> 200 </songlength><title>A</title>\n", milliseconds(200000)},
      {"#EXTVDJ:<title>A</title>\n", {}},
      {"#EXTVDJ:<title>A</title><songlength></songlength>\n", {}},
      {"#EXTVDJ:<title>A</title><songlength>-5</songlength>\n", {}},
      {"#EXTVDJ:<title>A</title><songlength>3:05</songlength>\n", {}},
      {"#EXTVDJ:<title>A</title><songlength>1e3</songlength>\n", {}},
      {"#EXTVDJ:<title>A</title><songlength>99999999</songlength>\n", {}},  // over a day
      {"#EXTVDJ:<songlength>61</songlength>\nC:\\Music\\Tune.mp3\n", milliseconds(61000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<music::Track> got = parseHistory(c.text, unset(), kUtc);
    // A length that cannot be used costs the entry its length, not its place: the rows with bad
    // values must still give one track.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].length, c.want);
  }
}

// Entry lines read their elements in one pass; they must come out as tag gives them.
TEST(ParseHistory, ElementsAgreeWithTag) {
  // Whole tags, tags with attributes or blanks, self-closing and cut-off ones, and names that
  // merely begin alike, such as <timer> beside <time>. Strung together at random they give nested,
  // repeated, unclosed and stray elements, where a one-pass reader could part ways with tag.
  const std::string pieces[] = {"<title>",
                                "</title>",
                                "<artist>",
                                "</artist>",
                                "<remix>",
                                "</remix>",
                                "<time>",
                                "<timer>",
                                "<t",
                                "<",
                                ">",
                                "/",
                                "a",
                                "B",
                                " ",
                                "&amp;",
                                "<title x=\"1\">",
                                "<artist\t>",
                                "<time />",
                                "<remix a"};
  // Folds ASCII letters only, which is enough because the pieces contain no others. Remixes with
  // non-ASCII letters are covered by the table above.
  const auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
  };
  // A fixed seed gives the same lines on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::string line = "#EXTVDJ:";
    // Draws 0 to 15 pieces. With none, the line is a bare "#EXTVDJ:", which has no title and must
    // give no entry.
    for (int n = static_cast<int>(rng() % 16); n > 0; --n)
      line += pieces[rng() % std::size(pieces)];
    // The lines are random, so the trace is what shows which one failed.
    SCOPED_TRACE(line);
    std::string title = tag("title", line);
    const std::string remix = tag("remix", line);
    // Builds the expected title by the parser's remix rule. Title "a" with remix "B" becomes "a
    // (B)", while title "aB" already contains the remix and stays as it is.
    if (!remix.empty() && lower(title).find(lower(remix)) == std::string::npos) {
      title += " (" + remix + ")";
    }
    const std::vector<music::Track> got = parseHistory(line, unset(), kUtc);
    // Asks tag again instead of testing the title variable, which may have gained a remix by now:
    // with no title and remix "a" it holds " (a)" and is not empty. Without a title, and with no
    // path line to supply one, no entry may come out.
    if (tag("title", line).empty()) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Title, title);
    EXPECT_EQ(got[0].Artist, tag("artist", line));
  }
}

TEST(FileTitle, Table) {
  // The title is the last name in the path without its last extension, so "live.set.flac" keeps
  // "live.set". A closing separator is ignored, but a drive or a network share alone is no file
  // and gives an empty title. A colon ends a drive letter, as in C:Intro.mp3, but does not split a
  // name such as "music::Track". The sampler pad does get a title here, so it is not an empty file
  // title that keeps pads out of parseHistory's entries.
  const struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"C:\\Music\\DJ Set\\Intro.mp3", "Intro"},
      {"live.set.flac", "live.set"},
      {"C:/Music/Intro.mp3", "Intro"},
      {"C:\\Music\\Intro\\", "Intro"},
      {"C:Intro.mp3", "Intro"},
      {"C:", ""},
      {"C:\\", ""},
      {"\\\\server\\share", ""},
      {"\\\\server\\share\\", ""},
      {"\\\\server\\share\\Set.mp3", "Set"},
      {"//server/share", ""},
      {"\\\\?\\D:\\Set.mp3", "Set"},
      {"/home/dj/Music/music::Track", "music::Track"},
      {"netsearch://dz3130706", ""},
      {".mp3", ""},
      {"D:\\Sampler\\Pack.zip\\808 16 Bars.vdjsample", "808 16 Bars"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fileTitle(c.path), c.want);
  }
}

TEST(ParseHistoryTimeZone, ClockTimeOnTheFilesLocalDay) {
  // The offset is in seconds east of UTC, so New York is negative. 7:05 there is 11:05 in UTC, the
  // instant expected below.
  const platform::FakeTimeZone newYork(-4 * 3600);  // summer time
  const std::string text = "#EXTVDJ:<time>7:05</time><title>A</title>\n";
  const text::Time want = text::Time::fromUnix(1714561500);  // 2024-05-01T11:05:00Z
  // Midnight at the start of 1 May in New York, and late that evening, when it is already
  // 2 May in UTC: the local date counts.
  for (int64_t day : {1714536000, 1714620600}) {
    SCOPED_TRACE(day);
    // The two days are 00:00 and 23:30 on 1 May in New York, or 04:00 on 1 May and 03:30 on 2 May
    // in UTC. Taking the date in UTC would put the second result a day late.
    const auto got = parseHistory(text, text::Time::fromUnix(day), newYork);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].PlayedAt, want);
  }
}

TEST(ParseHistoryTimeZone, ClockTimesAcrossASummerTimeChange) {
  // Summer time begins in New York at 2024-03-10T07:00:00Z (2:00 becomes 3:00); the set runs
  // from the evening before past midnight and past the change.
  platform::FakeTimeZone newYork(-5 * 3600);
  // The zone is five hours behind UTC up to this instant and four hours behind from it on.
  newYork.changeAt(text::Time::fromUnix(1710054000), -4 * 3600);
  const std::string text =
      "#EXTVDJ:<time>23:30</time><title>A</title>\n"
      "#EXTVDJ:<time>1:30</time><title>B</title>\n"
      "#EXTVDJ:<time>3:30</time><title>C</title>\n";
  // Starts from midnight on 9 March in New York. 23:30 plus five hours is 04:30 UTC on the 10th.
  // 1:30 is earlier than 23:30, so it falls on the 10th, at 06:30 UTC. 3:30 comes after the change
  // and takes four hours, giving 07:30 UTC. B and C are thus one real hour apart, not two, which
  // is why each clock time must be converted through the zone and not added to the one before.
  const auto got = parseHistory(text, text::Time::fromUnix(1709960400), newYork);  // 9 March
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].PlayedAt, text::Time::fromUnix(1710045000));  // 2024-03-10T04:30:00Z
  EXPECT_EQ(got[1].PlayedAt, text::Time::fromUnix(1710052200));  // 2024-03-10T06:30:00Z
  EXPECT_EQ(got[2].PlayedAt, text::Time::fromUnix(1710055800));  // 2024-03-10T07:30:00Z
}

// The year limit on lastplaytime is judged by the local date, so the same number is accepted in
// one zone and refused in another.
TEST(ParseHistoryTimeZone, LastPlayTimeNearTheYear10000) {
  // 9999-12-31T23:00:00Z is still 9999 in New York but 10000 in Tokyo.
  const std::string text =
      "#EXTVDJ:<lastplaytime>253402297200</lastplaytime><time>1:00</time><title>A</title>\n";
  {
    // It is 18:00 on 31 December 9999 here, so lastplaytime is accepted and the 1:00 is not used.
    // The temporary zone lives until the end of this statement, and so for the whole parse.
    const auto got =
        parseHistory(text, text::Time::fromUnix(1714536000), platform::FakeTimeZone(-5 * 3600));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].PlayedAt, text::Time::fromUnix(253402297200));
  }
  {
    const platform::FakeTimeZone tokyo(9 * 3600);
    // In Tokyo the instant is 08:00 on 1 January 10000, so the clock time is used instead. The
    // playlist's day is 13:00 on 1 May there, and 1:00 on that date is 16:00 UTC on 30 April.
    const auto got = parseHistory(text, text::Time::fromUnix(1714536000), tokyo);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].PlayedAt, text::Time::fromUnix(1714492800));  // 2024-05-01T01:00+09:00
  }
}

}  // namespace
}  // namespace history
