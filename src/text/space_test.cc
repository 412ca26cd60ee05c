/*
 * Checks isSpace on single code points and trimSpace on whole texts, above all where stray UTF-8
 * bytes resemble part of a space.
 */
#include "text/space.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(SpaceTest, IsSpace) {
  // Includes both ends of the run U+2000 to U+200A.
  for (char32_t c : {0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u,
                     0x200Au, 0x2028u, 0x2029u, 0x202Fu, 0x205Fu, 0x3000u}) {
    EXPECT_TRUE(isSpace(c)) << std::hex << static_cast<unsigned>(c);
  }
  // Mostly close neighbours of white space, such as U+0084 and U+0086 around U+0085, to catch a
  // range that is one too wide.
  for (char32_t c : {0x00u, 0x08u, 0x0Eu, 0x1Fu, 0x21u, 0x84u, 0x86u, 0x9Fu, 0x200Bu, 0x180Eu,
                     0xFEFFu, 0xFFFDu, 0x3001u, 0x10FFFFu}) {
    EXPECT_FALSE(isSpace(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(SpaceTest, TrimSpace) {
  struct {
    const char* name;
    std::string_view in;
    // In "x\x85 " the blank goes first; then the backward search steps from 85 to x, whose length
    // of 1 does not reach the end, so trimming stops and the byte stays.
    std::string_view want;
  } cases[] = {
      {"nothing to trim", "Abba", "Abba"},
      {"ascii both ends", " \t\r\nAbba \n", "Abba"},
      {"inner space kept", "  Dancing Queen  ", "Dancing Queen"},
      {"only space", " \t \xC2\xA0 ", ""},
      {"empty", "", ""},
      {"no-break space",
       "\xC2\xA0"
       "Abba\xC2\xA0",
       "Abba"},
      {"next line U+0085", "\xC2\x85x\xC2\x85", "x"},
      {"line separator U+2028", "\xE2\x80\xA8x\xE2\x80\xA8", "x"},
      {"ideographic space", "\xE3\x80\x80x\xE3\x80\x80", "x"},
      {"byte-order mark is kept", "\xEF\xBB\xBFx ", "\xEF\xBB\xBFx"},
      {"invalid byte at the end is kept", " Caf\xE9 ", "Caf\xE9"},
      {"lone continuation byte before space", "x\x85 ", "x\x85"},
      {"truncated space sequence is kept", "x\xE2\x80", "x\xE2\x80"},
      {"lone A0 byte is not space", "\xA0x\xA0", "\xA0x\xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trimSpace(c.in), c.want);
  }
}

}  // namespace
}  // namespace text
