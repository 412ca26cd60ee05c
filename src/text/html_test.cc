/*
 * Checks decodeHtmlText and decodeHtmlAttribute against tables of inputs and exact output bytes,
 * without outside tools. The two tables share several inputs whose results differ, such as
 * "&ampere", and these mark where the attribute rule departs from the text rule. Rows that decode
 * nothing matter as much as the others, since whatever is no reference must come out unchanged.
 */
#include "text/html.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

TEST(DecodeHtmlText, Table) {
  // In "&notit;" the full name is unknown, so shorter prefixes are tried until "not" matches,
  // leaving "it;" as text. The 20-digit number saturates at 0x110000 instead of wrapping round to
  // some valid character, and so gives U+FFFD. The expected "A" after \xA9 is a separate literal
  // because A would extend the hex escape.
  const Case cases[] = {
      {"no reference", "Ann & Bo", "Ann & Bo"},
      {"empty", "", ""},
      {"amp", "Ann &amp; Bo", "Ann & Bo"},
      {"double escaped stays once decoded", "&amp;amp;", "&amp;"},
      {"legacy name without semicolon", "&amp Bo", "& Bo"},
      {"legacy name run into letters", "&ampere", "&ere"},
      {"legacy upper case", "&AMP;&LT&GT", "&<>"},
      {"longest match wins", "&notin; &notit; &not", "\xE2\x88\x89 \xC2\xACit; \xC2\xAC"},
      {"name needing semicolon", "&hellip &hellip;", "&hellip \xE2\x80\xA6"},
      {"two code points", "&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8"},
      {"longest name", "&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
      {"unknown name", "&bogus; &;", "&bogus; &;"},
      {"case matters", "&Amp;", "&Amp;"},
      {"lone ampersand at end", "Bo &", "Bo &"},
      {"decimal", "&#233;&#65",
       "\xC3\xA9"
       "A"},
      {"hex", "&#xE9;&#XE9;&#x1F600;", "\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80"},
      {"leading zeros", "&#0000065;", "A"},
      {"no digits", "&#; &#x; &#xg; &#", "&#; &#x; &#xg; &#"},
      {"zero", "&#0;", "\xEF\xBF\xBD"},
      {"surrogate", "&#xD800;&#57343;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"beyond unicode", "&#x110000;&#99999999999999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"last code point", "&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"windows-1252 range", "&#128;&#x92;&#x9F;", "\xE2\x82\xAC\xE2\x80\x99\xC5\xB8"},
      {"unmapped C1 kept", "&#x81;&#x9D;", "\xC2\x81\xC2\x9D"},
      {"controls kept", "&#1;&#x0D;&#x7F;", "\x01\r\x7F"},
      {"noncharacter kept", "&#xFFFF;", "\xEF\xBF\xBF"},
      {"invalid UTF-8 passes through", "Caf\xE9 &amp; \xFF", "Caf\xE9 & \xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeHtmlText(c.in), c.want);
  }
}

// Attribute values differ only where a legacy name without ';' runs into a letter, a digit
// or '='.
TEST(DecodeHtmlAttribute, Table) {
  // In "&ampere" the match "amp" is followed by a letter, so the whole reference stays and no
  // shorter name is tried. Numeric references have no such exception: "&#233;x" decodes, and
  // "&#x41B" takes all three hex digits, giving U+041B rather than "A" and a "B".
  const Case cases[] = {
      {"raw ampersand before a word", "Dub&reggae Rock&paradise", "Dub&reggae Rock&paradise"},
      {"before a digit", "&copy2024", "&copy2024"},
      {"before =", "?a=1&amp=2", "?a=1&amp=2"},
      {"longest legacy match run on", "&ampere &notit;", "&ampere &notit;"},
      {"before a blank", "&copy 2024", "\xC2\xA9 2024"},
      {"before punctuation", "&lt.&gt-&amp&", "<.>-&&"},
      {"at the end", "Ann &amp", "Ann &"},
      {"with its semicolon", "&amp;reggae &reg;gae &notin;x", "&reggae \xC2\xAEgae \xE2\x88\x89x"},
      {"name needing semicolon", "&hellip &hellip;", "&hellip \xE2\x80\xA6"},
      {"numeric as in text", "&#233;x &#x41B &#128;", "\xC3\xA9x \xD0\x9B \xE2\x82\xAC"},
      {"unknown name", "&bogus;", "&bogus;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeHtmlAttribute(c.in), c.want);
  }
}

}  // namespace
}  // namespace text
