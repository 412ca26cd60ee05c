/*
 * Compares the exact output of appendJsonString with a table of expected strings, quotes included.
 * One loop runs the rows, each with a new output string.
 */
#include "text/json_writer.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(JsonWriterTest, AppendJsonString) {
  struct {
    const char* name;
    // The row of control characters passes its length, 5, because a view made from the bare
    // literal would end at the leading NUL.
    std::string_view in;
    std::string_view want;
  } cases[] = {
      {"empty", "", R"("")"},
      {"plain", "Dancing Queen", R"("Dancing Queen")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"other controls", std::string_view("\x00\x01\x0b\x1b\x1f", 5),
       R"("\u0000\u0001\u000b\u001b\u001f")"},
      {"html characters", "<b>R&B</b>", R"("\u003cb\u003eR\u0026B\u003c/b\u003e")"},
      {"slash and DEL unchanged", "AC/DC\x7f", "\"AC/DC\x7f\""},
      {"non-ascii unchanged", "Caf\xC3\xA9 \xC2\xB7 \xF0\x9F\x8E\xB5",
       "\"Caf\xC3\xA9 \xC2\xB7 \xF0\x9F\x8E\xB5\""},
      {"line and paragraph separators",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       R"("a\u2028b\u2029")"},
      {"U+2027 unchanged", "\xE2\x80\xA7", "\"\xE2\x80\xA7\""},
      {"invalid byte", "Caf\xE9", R"("Caf\ufffd")"},
      {"truncated sequence, one escape per byte", "x\xE2\x82", R"("x\ufffd\ufffd")"},
      {"surrogate bytes", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"encoded U+FFFD unchanged", "\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "x";  // appends, keeping what is there
    appendJsonString(out, c.in);
    // Stops the test here on an empty string, for which front() is undefined.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), 'x');
    EXPECT_EQ(std::string_view(out).substr(1), c.want);
  }
}

}  // namespace
}  // namespace text
