#include "text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(Printable, Table) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const std::string F = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"empty", "", ""},
      {"letters and signs stay", "Caf\xC3\xA9 \xC2\xB7 \xF0\x9F\x8E\xB5 ~!",
       "Caf\xC3\xA9 \xC2\xB7 \xF0\x9F\x8E\xB5 ~!"},
      {"a real U+FFFD stays", F, F},
      {"terminal title",
       "A\x1B]0;x\x07"
       "B",
       "A" + F + "]0;x" + F + "B"},
      {"clear screen", "\x1B[2J", F + "[2J"},
      {"C1 control sequence introducer",
       "a\xC2\x9B"
       "2J",
       "a" + F + "2J"},
      {"tab, line feed, carriage return", "a\tb\nc\rd", "a" + F + "b" + F + "c" + F + "d"},
      {"NUL and DEL", std::string("a\0b\x7F", 4), "a" + F + "b" + F},
      {"the edges of C1", "\xC2\x80\xC2\x9F\xC2\xA0", F + F + "\xC2\xA0"},
      {"a raw byte that is no UTF-8",
       "\x9B"
       "2J\xE9",
       F + "2J" + F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printable(c.in), c.want);
  }
}

}  // namespace
}  // namespace text
