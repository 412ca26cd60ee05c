/*
 * Pins down the results of equalFold, simpleFold and toLower with tables of hand-written UTF-8
 * inputs, plus a sweep over every pair of ASCII bytes. The equalFold tables run each row with the
 * arguments both ways round. The sweep takes simpleFold's answer as its reference, so it shows
 * that the eight-byte and single-byte paths agree with that function. The tests share no state and
 * can run in any order.
 */
#include "text/case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace text {
namespace {

// The views refer to string literals, which outlive the tables; a row built from a temporary
// string would dangle.
struct FoldCase {
  const char* name;
  std::string_view a;
  std::string_view b;
  bool equal;
};

TEST(CaseTest, EqualFold) {
  // A literal is split where a hex escape would swallow the next letter: "\x9F" followed directly
  // by "e" would read as one longer escape. In the truncated rows, E2 82 decodes as two U+FFFD, so
  // it equals FF FF but not a single FF.
  const FoldCase cases[] = {
      {"identical", "Dancing Queen", "Dancing Queen", true},
      {"ascii case", "ABBA", "Abba", true},
      {"both empty", "", "", true},
      {"empty against text", "", "a", false},
      {"text against empty", "a", "", false},
      {"prefix", "Abba", "Abb", false},
      {"trailing space", "Abba ", "Abba", false},
      {"different letter", "Abba", "Abbo", false},
      {"E acute", "\xC3\x89lodie", "\xC3\xA9LODIE", true},  // É / é
      {"Kelvin sign and K", "\xE2\x84\xAA", "K", true},     // U+212A
      {"Kelvin sign and k", "\xE2\x84\xAA", "k", true},
      {"capital sharp s and sharp s", "\xE1\xBA\x9E", "\xC3\x9F", true},  // U+1E9E / ß
      {"sharp s and ss",
       "Stra\xC3\x9F"
       "e",
       "Strasse", false},
      {"ss and sharp s", "strasse",
       "STRA\xC3\x9F"
       "E",
       false},
      {"long s and s", "\xC5\xBF", "S", true},              // U+017F folds to s
      {"greek sigma forms", "\xCE\xA3", "\xCF\x82", true},  // Σ / ς
      {"cyrillic", "\xD0\x96", "\xD0\xB6", true},           // Ж / ж
      {"deseret (four bytes)", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},
      {"dotted capital I is not i", "\xC4\xB0", "i", false},  // only a T/F mapping
      {"latin-1 bytes that differ", "Caf\xE9", "Caf\xE8", true},
      {"invalid byte and encoded U+FFFD", "\xFF", "\xEF\xBF\xBD", true},
      {"invalid byte and letter", "Caf\xE9", "Cafe", false},
      {"truncated sequence reads per byte", "\xE2\x82", "\xFF\xFF", true},
      {"truncated sequence and one invalid byte", "\xE2\x82", "\xFF", false},
      {"non-ascii against ascii", "\xC3\xA9", "e", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(equalFold(c.a, c.b), c.equal);
    // Swapping the sides makes the shorter text run out first on the other side too, so both
    // halves of the final length check are exercised.
    EXPECT_EQ(equalFold(c.b, c.a), c.equal);
  }
}

// Long ASCII runs are compared eight bytes at a time: every pair of ASCII bytes, at every place
// in a text long enough for that, must give the same answer as one byte at a time.
TEST(CaseTest, EqualFoldOnLongAsciiTexts) {
  for (int x = 0; x < 128; ++x) {
    for (int y = 0; y < 128; ++y) {
      const bool want =
          x == y || simpleFold(static_cast<char32_t>(x)) == simpleFold(static_cast<char32_t>(y));
      // In 18 bytes, 0 and 7 are the ends of the first eight-byte block, 8 and 15 those of the
      // second, and 17 lies in the tail compared byte by byte.
      for (size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{15}, size_t{17}}) {
        // The fillers differ in case only, so the blocks are never identical and must go through
        // asciiLower8, while the verdict still depends on the one replaced pair.
        std::string a(18, 'q'), b(18, 'Q');
        a[at] = static_cast<char>(x);
        b[at] = static_cast<char>(y);
        if (equalFold(a, b) != want) {
          ADD_FAILURE() << "bytes " << x << " and " << y << " at " << at;
          return;
        }
      }
    }
  }
}

TEST(CaseTest, EqualFoldOnLongMixedTexts) {
  // The Kelvin sign takes three bytes against one for "k", so the later blocks are read from
  // offsets 3 and 1. The bracket row pairs characters 0x20 apart, such as '[' (0x5B) and '{'
  // (0x7B), which fold together if the A..Z range test is off by one.
  const FoldCase cases[] = {
      {"40 bytes, case only", "Dancing Queen (Extended Club Mix) - 2024",
       "DANCING QUEEN (EXTENDED CLUB MIX) - 2024", true},
      {"40 bytes, last byte differs", "Dancing Queen (Extended Club Mix) - 2024",
       "DANCING QUEEN (EXTENDED CLUB MIX) - 2025", false},
      {"non-ascii in the middle",
       "Caf\xC3\xA9 del Mar (Extended Club Mix) \xE2\x84\xAA"
       "ilo",
       "CAF\xC3\x89 DEL MAR (extended club mix) kILO", true},
      {"different lengths after a kelvin sign",
       "\xE2\x84\xAA"
       "abcdefghijklmnop",
       "kabcdefghijklmnop", true},
      {"longer by one", "abcdefghijklmnopq", "ABCDEFGHIJKLMNOP", false},
      {"bracket and backquote are not letters", "[\\]^_`abcdefghi", "{|}~_@ABCDEFGHI", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(equalFold(c.a, c.b), c.equal);
    EXPECT_EQ(equalFold(c.b, c.a), c.equal);
  }
}

TEST(CaseTest, SimpleFoldIsCanonical) {
  // Only the equality of two folded values is checked, not which character a group folds to. The
  // rows for 0x1C4, 0x1C5 and 0x1C6 link three forms into one group.
  struct {
    char32_t a, b;
    bool same;
  } cases[] = {
      {'A', 'a', true},         {0x212A, 'K', true},  {0x212A, 'k', true},
      {0x1E9E, 0xDF, true},     {0xDF, 's', false},   {0x3A3, 0x3C2, true},
      {0x3C3, 0x3C2, true},     {0x1C4, 0x1C5, true}, {0x1C5, 0x1C6, true},
      {0x130, 'i', false},      {0x131, 'i', false},  {0x10400, 0x10428, true},
      {0x1E921, 0x1E943, true}, {'0', '1', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << static_cast<unsigned>(c.a) << " " << static_cast<unsigned>(c.b));
    EXPECT_EQ(simpleFold(c.a) == simpleFold(c.b), c.same);
  }
}

TEST(CaseTest, ToLower) {
  // Lower-casing is not folding: U+0130 becomes "i" here, though equalFold keeps the two apart.
  // Each character is mapped without its neighbours, so a sigma at the end of a word gives U+03C3,
  // not the final form. The output can be shorter than the input (Kelvin sign, three bytes to one)
  // or longer (invalid byte, one to three).
  struct {
    const char* name;
    std::string_view in;
    std::string_view want;
  } cases[] = {
      {"ascii", "Dancing QUEEN 42", "dancing queen 42"},
      {"latin-1 letters", "\xC3\x89LODIE", "\xC3\xA9lodie"},
      {"kelvin sign", "\xE2\x84\xAA", "k"},
      {"capital sharp s", "\xE1\xBA\x9E", "\xC3\x9F"},
      {"sharp s stays", "\xC3\x9F", "\xC3\x9F"},
      {"dotted capital I", "\xC4\xB0", "i"},
      {"greek", "\xCE\xA3\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x83"},
      {"invalid bytes", "Caf\xE9!", "caf\xEF\xBF\xBD!"},
      {"truncated sequence", "A\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toLower(c.in), c.want);
  }
}

}  // namespace
}  // namespace text
