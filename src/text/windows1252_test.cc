/*
 * Checks two decoders that produce UTF-8: one reads every byte as a Windows-1252 character, the
 * other keeps valid UTF-8 sequences and converts only the bytes outside them. Each has a table of
 * input and expected bytes. Between the tables, a loop over all 256 byte values ties the
 * whole-string decoder to the single-byte mapping.
 */
#include "text/windows1252.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace text {
namespace {

TEST(Windows1252, Table) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  // The last row sets this decoder apart from the mixed one: C3 A9 is a valid sequence, yet each
  // byte is converted alone, giving C3 83 and C2 A9.
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII as it is", "Dub & Reggae\t~\x7F", "Dub & Reggae\t~\x7F"},
      {"Latin-1 letters", "Nicol\xE1s Jaar, Bj\xF6rk, \xC0\xFF",
       "Nicol\xC3\xA1s Jaar, Bj\xC3\xB6rk, \xC3\x80\xC3\xBF"},
      {"no-break space and soft hyphen", "\xA0\xAD", "\xC2\xA0\xC2\xAD"},
      {"the code page's own letters", "\x80\x85\x8A\x92\x96\x99\x9C\x9F",
       "\xE2\x82\xAC\xE2\x80\xA6\xC5\xA0\xE2\x80\x99\xE2\x80\x93\xE2\x84\xA2\xC5\x93\xC5\xB8"},
      {"unmapped bytes as C1 code points", "\x81\x8D\x8F\x90\x9D",
       "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"UTF-8 bytes read one by one", "\xC3\xA9", "\xC3\x83\xC2\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeWindows1252(c.in), c.want);
  }
}

TEST(Windows1252, EveryByteIsOneCharacter) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    // The count-and-character constructor keeps byte 0 as a string of length 1.
    const std::string decoded = decodeWindows1252(std::string(1, static_cast<char>(b)));
    EXPECT_TRUE(isValidUtf8(decoded));
    const Rune r = decodeRune(decoded, 0);
    // A first character as long as the whole output means nothing follows it.
    EXPECT_EQ(r.len, decoded.size());
    EXPECT_EQ(r.cp, windows1252Char(static_cast<unsigned char>(b)));
    // The range left out goes through the code page's table: 0x80 becomes U+20AC, while the
    // unmapped 0x81 keeps its value.
    if (b < 0x80 || b >= 0xA0) {
      EXPECT_EQ(r.cp, static_cast<char32_t>(b));
    }
  }
}

TEST(Utf8OrWindows1252, Table) {
  // Owning strings built with a length let a row contain NUL. In the last row 4 bytes become 5, as
  // E9 grows to two.
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  // Broken sequences are converted a byte at a time. In E2 82 78 the lead fails because 78 is no
  // continuation, so E2 becomes U+00E2, 82 is then read alone as U+201A, and x is copied. Since
  // reading resumes one byte on, the valid C3 A9 after the cut F0 9F 8E is still found and kept.
  const Case cases[] = {
      {"empty", "", ""},
      {"valid UTF-8 as it is", "Ol\xC3\xA9 \xC2\xB7 \xE2\x82\xAC \xF0\x9F\x8E\xB5",
       "Ol\xC3\xA9 \xC2\xB7 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
      {"one legacy byte among UTF-8 letters", "Ol\xC3\xA9 \xB7 Beyonc\xC3\xA9",
       "Ol\xC3\xA9 \xC2\xB7 Beyonc\xC3\xA9"},
      {"a legacy letter right before a UTF-8 one", "\xE9\xC3\xA9", "\xC3\xA9\xC3\xA9"},
      {"a legacy letter right after a UTF-8 one", "\xC3\xA9\xE9", "\xC3\xA9\xC3\xA9"},
      {"all Windows-1252", "Caf\xE9 \x96 Bj\xF6rk \x80",
       "Caf\xC3\xA9 \xE2\x80\x93 Bj\xC3\xB6rk \xE2\x82\xAC"},
      {"C1 bytes alone are the code page's", "\x85\x81\x9F", "\xE2\x80\xA6\xC2\x81\xC5\xB8"},
      {"a C1 character written in UTF-8 stays", "\xC2\x85\xC2\x81", "\xC2\x85\xC2\x81"},
      {"truncated two-byte sequence at the end", "ab\xC3", "ab\xC3\x83"},
      {"truncated three-byte sequence before ASCII", "\xE2\x82x", "\xC3\xA2\xE2\x80\x9Ax"},
      {"truncated four-byte sequence then UTF-8", "\xF0\x9F\x8E\xC3\xA9",
       "\xC3\xB0\xC5\xB8\xC5\xBD\xC3\xA9"},
      {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"overlong three-byte form", "\xE0\x80\xAF", "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
      {"bytes never in UTF-8", "\xF5\xFE\xFF", "\xC3\xB5\xC3\xBE\xC3\xBF"},
      {"stray continuation between letters",
       "a\x80\xA9"
       "b",
       "a\xE2\x82\xAC\xC2\xA9"
       "b"},
      {"a byte-order mark stays", "\xEF\xBB\xBF\xE9", "\xEF\xBB\xBF\xC3\xA9"},
      {"a cut byte-order mark is the code page's", "\xEF\xBBx", "\xC3\xAF\xC2\xBBx"},
      {"NUL and ASCII controls as they are", std::string("\0\t\x1B\xE9", 4),
       std::string("\0\t\x1B\xC3\xA9", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = decodeUtf8OrWindows1252(c.in);
    EXPECT_EQ(got, c.want);
    // Holds for every row, valid input or not: output is either a copied valid sequence or a
    // character encoded by appendUtf8.
    EXPECT_TRUE(isValidUtf8(got));
  }
}

}  // namespace
}  // namespace text
