/*
 * Checks how tag finds an element and cleans its content, and how rawTag hands over the same
 * content untouched. A table runs tag over short snippets, a second test compares rawTag's
 * optional results, and a third gives tag very long lines of openings that lead nowhere. The tests
 * share no state, so a new case for tag is one more table row.
 */
#include "history/tag.h"

#include <gtest/gtest.h>

#include <string>

namespace history {
namespace {

// One row of the table: tag(element, text) must give want. The name only labels a failure.
struct Case {
  const char* name;
  std::string element;
  std::string text;
  std::string want;
};

TEST(Tag, Table) {
  // In "<title x<title>A</title>" openingEnd meets '<' before any '>', so rawTag searches on from
  // the next character and finds the second opening, with content "A".
  const Case cases[] = {
      {"plain", "title", "#EXTVDJ:<title>Song</title>", "Song"},
      {"absent", "title", "#EXTVDJ:<artist>Ann</artist>", ""},
      {"empty content", "title", "<title></title>", ""},
      {"first of two counts", "title", "<title>One</title><title>Two</title>", "One"},
      {"shortest content", "t", "<t>a</t>b</t>", "a"},
      {"nested opening is content", "t", "<t><t>x</t></t>", "<t>x"},
      {"name is exact", "time", "<timer>1</timer><time>22:19</time>", "22:19"},
      {"closing must follow the opening", "t", "</t>x<t>y</t>", "y"},
      {"letter case matters", "title", "<Title>A</Title><TITLE>B</TITLE>", ""},
      {"attributes", "title", "<title lang=\"en\">A</title>", "A"},
      {"attributes after a tab or CR", "t", "<t\ta='1'>A</t><t\rb>B</t>", "A"},
      {"a longer name is another element", "title", "<titles x>A</titles><title>B</title>", "B"},
      {"an empty element is no opening", "title", "<title x/>A</title><title/>B</title>", ""},
      {"an opening cut by a line end", "title", "<title x\n>A</title>", ""},
      {"'<' ends the attributes", "title", "<title x<title>A</title>", "A"},
      {"attributes in a settings file", "historyDelay",
       "<settings>\n  <historyDelay modified=\"yes\">5</historyDelay>\n</settings>", "5"},
      {"decoded then trimmed", "artist", "<artist> Ann &amp; Bo </artist>", "Ann & Bo"},
      {"raw ampersand kept", "artist", "<artist>Ann & Bo</artist>", "Ann & Bo"},
      {"raw ampersand before a word kept", "title", "<title>Dub&reggae Rock&paradise</title>",
       "Dub&reggae Rock&paradise"},
      {"legacy name before a digit or = kept", "title", "<title>&copy2024 &amp=1</title>",
       "&copy2024 &amp=1"},
      {"legacy name before other text decoded", "title", "<title>&copy 2024 &amp;&lt.</title>",
       "\xC2\xA9 2024 &<."},
      {"decoded blanks trimmed", "title", "<title>&nbsp;&#32;Song&#x20;</title>", "Song"},
      {"unicode blanks trimmed", "title", "<title>\xC2\xA0 Song\xE3\x80\x80</title>", "Song"},
      {"opening and closing on one line", "title", "<title>A\nB</title>", ""},
      {"a later line matches", "title", "<title>A\n<title>B</title>", "B"},
      {"CR is no line end", "title", "<title>A\rB</title>", "A\rB"},
      {"in a settings file", "writeHistory",
       "<settings>\n  <autoSave>yes</autoSave>\n  <writeHistory> No </writeHistory>\n</settings>",
       "No"},
      {"invalid UTF-8 passes", "title", "<title>Caf\xE9</title>", "Caf\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty want covers two outcomes, no such element and an element without content: tag
    // returns an empty string for both.
    EXPECT_EQ(tag(c.element, c.text), c.want);
  }
}

TEST(Tag, RawContentIsUndecodedAndUntrimmed) {
  EXPECT_EQ(rawTag("a", "<a> x &amp; </a>"), std::optional<std::string_view>(" x &amp; "));
  // Present but empty here, absent below: rawTag keeps apart what tag merges.
  EXPECT_EQ(rawTag("a", "<a></a>"), std::optional<std::string_view>(""));
  EXPECT_EQ(rawTag("a", "<a>"), std::nullopt);
}

// Many opening elements without a closing one on a megabyte line, or with attributes that
// never end: each line is searched once, so this stays linear.
TEST(Tag, UnclosedOpeningsStayLinear) {
  for (const std::string opening : {"<title>", "<title a", "<title a/>"}) {
    SCOPED_TRACE(opening);
    std::string text;
    // The 7 characters of "<title>" make a line of 1.05 million, the longer openings 1.2 and 1.5
    // million.
    for (int i = 0; i < 150000; ++i) text += opening;
    // The line break matters: without it the first "<title>" would find this closing element and
    // take the whole line as content.
    text += "\n<title>Found</title>";
    EXPECT_EQ(tag("title", text), "Found");
  }
}

}  // namespace
}  // namespace history
