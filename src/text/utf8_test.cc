/*
 * Checks UTF-8 decoding, validation and encoding against each other. A table of byte strings lists
 * the characters and lengths expected, and the same rows predict the validator's answer. Further
 * tests slide a two-byte character through a long ASCII text to reach the validator's block path,
 * and send boundary code points through the encoder and back.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text {
namespace {

// Reads the whole text, returning every character and its length.
std::vector<Rune> readAll(std::string_view s) {
  std::vector<Rune> out;
  // Ends because decodeRune takes at least one byte, even on bad input.
  for (size_t i = 0; i < s.size();) {
    Rune r = decodeRune(s, i);
    out.push_back(r);
    i += r.len;
  }
  return out;
}

// The view does not own its bytes, so they must outlive the case. A row with a NUL needs an
// explicit length, or the view would stop before it.
struct DecodeCase {
  const char* name;
  std::string_view bytes;
  std::vector<Rune> want;
};

TEST(Utf8Test, DecodeRune) {
  constexpr char32_t F = kReplacementChar;
  const DecodeCase cases[] = {
      {"ascii", "Ab", {{'A', 1}, {'b', 1}}},
      {"nul byte", std::string_view("\0", 1), {{0, 1}}},
      {"two bytes", "\xC3\xA9", {{0xE9, 2}}},
      {"three bytes", "\xE2\x80\xA8", {{0x2028, 3}}},
      {"four bytes", "\xF0\x9F\x8E\xB5", {{0x1F3B5, 4}}},
      {"largest", "\xF4\x8F\xBF\xBF", {{0x10FFFF, 4}}},
      {"encoded replacement char", "\xEF\xBF\xBD", {{F, 3}}},
      {"lone latin-1 byte", "Caf\xE9", {{'C', 1}, {'a', 1}, {'f', 1}, {F, 1}}},
      {"stray continuation", "\x80x", {{F, 1}, {'x', 1}}},
      {"overlong two bytes", "\xC0\xAF", {{F, 1}, {F, 1}}},
      {"overlong C1", "\xC1\xBF", {{F, 1}, {F, 1}}},
      {"overlong three bytes", "\xE0\x9F\xBF", {{F, 1}, {F, 1}, {F, 1}}},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", {{F, 1}, {F, 1}, {F, 1}, {F, 1}}},
      {"surrogate", "\xED\xA0\x80", {{F, 1}, {F, 1}, {F, 1}}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {{F, 1}, {F, 1}, {F, 1}, {F, 1}}},
      {"F5 lead", "\xF5\x80", {{F, 1}, {F, 1}}},
      {"FF byte", "\xFF", {{F, 1}}},
      {"truncated at end", "a\xE2\x82", {{'a', 1}, {F, 1}, {F, 1}}},
      {"truncated before ascii", "\xE2\x82x", {{F, 1}, {F, 1}, {'x', 1}}},
      {"lead followed by lead", "\xC3\xC3\xA9", {{F, 1}, {0xE9, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = readAll(c.bytes);
    // Stops the test on a mismatch, since the loop below indexes both vectors by got's size.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].cp, c.want[i].cp) << "at " << i;
      EXPECT_EQ(got[i].len, c.want[i].len) << "at " << i;
    }
    bool valid = true;
    // A U+FFFD of length 1 marks a bad byte; the encoded one has length 3 and leaves the row
    // valid.
    for (const Rune& r : c.want) valid = valid && !(r.cp == F && r.len == 1);
    EXPECT_EQ(isValidUtf8(c.bytes), valid);
  }
}

// Long ASCII runs are checked in blocks: a fault is found wherever it stands in one.
TEST(Utf8Test, ValidityAtEveryPositionOfALongText) {
  // With the character inserted the text is 72 bytes: two full blocks and a tail of 8. At 31 the
  // character straddles the two blocks.
  for (size_t at = 0; at < 70; ++at) {
    SCOPED_TRACE(at);
    std::string s(70, 'a');
    s.insert(at, "\xC3\xA9");
    EXPECT_TRUE(isValidUtf8(s));
    // Removes A9, so C3 is followed by 'a', which is no continuation byte.
    s.erase(at + 1, 1);
    EXPECT_FALSE(isValidUtf8(s));
  }
}

TEST(Utf8Test, AppendRoundTrips) {
  // Both ends of each encoded length: 1 byte to 0x7F, 2 to 0x7FF, 3 to 0xFFFF, 4 to 0x10FFFF.
  for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    std::string s;
    appendUtf8(s, cp);
    Rune r = decodeRune(s, 0);
    EXPECT_EQ(r.cp, cp);
    EXPECT_EQ(r.len, s.size());
  }
}

TEST(Utf8Test, AppendReplacesUnencodable) {
  // The first and last surrogates and the first value past the Unicode range.
  for (char32_t cp : {0xD800u, 0xDFFFu, 0x110000u}) {
    std::string s;
    appendUtf8(s, cp);
    EXPECT_EQ(s, "\xEF\xBF\xBD") << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace text
