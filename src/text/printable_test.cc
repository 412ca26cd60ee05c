#include "text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(Printable, ControlsAndInvalidBytes) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;       // printable
    std::string wantValid;  // validUtf8: control characters stay
  };
  const std::string F = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"empty", "", "", ""},
      {"letters and signs stay", "Caf\xC3\xA9 \xC2\xB7 \xF0\x9F\x8E\xB5 ~!",
       "Caf\xC3\xA9 \xC2\xB7 \xF0\x9F\x8E\xB5 ~!", "Caf\xC3\xA9 \xC2\xB7 \xF0\x9F\x8E\xB5 ~!"},
      {"a real U+FFFD stays", F, F, F},
      {"terminal title",
       "A\x1B]0;x\x07"
       "B",
       "A" + F + "]0;x" + F + "B",
       "A\x1B]0;x\x07"
       "B"},
      {"clear screen", "\x1B[2J", F + "[2J", "\x1B[2J"},
      {"C1 control sequence introducer",
       "a\xC2\x9B"
       "2J",
       "a" + F + "2J",
       "a\xC2\x9B"
       "2J"},
      {"tab, line feed, carriage return", "a\tb\nc\rd", "a" + F + "b" + F + "c" + F + "d",
       "a\tb\nc\rd"},
      {"NUL and DEL", std::string("a\0b\x7F", 4), "a" + F + "b" + F, std::string("a\0b\x7F", 4)},
      {"the edges of C1", "\xC2\x80\xC2\x9F\xC2\xA0", F + F + "\xC2\xA0",
       "\xC2\x80\xC2\x9F\xC2\xA0"},
      {"a raw byte that is no UTF-8",
       "\x9B"
       "2J\xE9",
       F + "2J" + F, F + "2J" + F},
      {"a truncated sequence, then a letter",
       "\xE2\x82"
       "A",
       F + F + "A", F + F + "A"},
      // U+202E (right-to-left override) and U+2066 (left-to-right isolate) and the ends of both
      // ranges; U+2029 and U+202F, U+2065 and U+206A beside them stay.
      {"direction overrides and isolates",
       "a\xE2\x80\xAE"
       "b\xE2\x81\xA6"
       "c\xE2\x80\xAA\xE2\x81\xA9",
       "a" + F + "b" + F + "c" + F + F,
       "a\xE2\x80\xAE"
       "b\xE2\x81\xA6"
       "c\xE2\x80\xAA\xE2\x81\xA9"},
      {"beside the direction controls", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
      {"an overlong slash and a surrogate", "\xC0\xAF\xED\xA0\x80", F + F + F + F + F,
       F + F + F + F + F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printable(c.in), c.want);
    EXPECT_EQ(validUtf8(c.in), c.wantValid);
  }
}

}  // namespace
}  // namespace text
