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
    const std::string decoded = decodeWindows1252(std::string(1, static_cast<char>(b)));
    EXPECT_TRUE(isValidUtf8(decoded));
    const Rune r = decodeRune(decoded, 0);
    EXPECT_EQ(r.len, decoded.size());
    EXPECT_EQ(r.cp, windows1252Char(static_cast<unsigned char>(b)));
    if (b < 0x80 || b >= 0xA0) {
      EXPECT_EQ(r.cp, static_cast<char32_t>(b));
    }
  }
}

}  // namespace
}  // namespace text
