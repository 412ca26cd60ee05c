#include "network/answers.h"

#include <gtest/gtest.h>

namespace network {
namespace {

TEST(AnswersTest, Yes) {
  struct Case {
    const char* answer;
    bool want;
  };
  const Case cases[] = {
      {"yes", true},
      {"no", false},
      {"TRUE\r\n", true},
      {"true", true},
      {"false", false},
      {"  on\t", true},
      {"off", false},
      {"Yes", true},
      {"1", true},
      {"0", false},
      {"", false},
      {"2", false},
      {"y", false},
      {"enabled", false},
      {"yess", false},
      {"\"yes\"", false},
      {"\xC2\xA0ON\xE3\x80\x80", true},  // no-break space and ideographic space around
      {"error:-2147467259", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    EXPECT_EQ(yes(c.answer), c.want);
  }
}

TEST(AnswersTest, Unquote) {
  struct Case {
    const char* answer;
    const char* want;
  };
  const Case cases[] = {
      {"Blue Monday", "Blue Monday"},
      {"  Blue Monday \r\n", "Blue Monday"},
      {"'Blue Monday'", "Blue Monday"},
      {"\"Blue Monday\"", "Blue Monday"},
      {"\"\"", ""},
      {"''", ""},
      {"'", "'"},
      {"\"", "\""},
      {"\"Blue Monday'", "\"Blue Monday'"},
      {"'Blue Monday\"", "'Blue Monday\""},
      {"' Blue Monday '", " Blue Monday "},  // spaces inside the quotes stay
      {"''Blue''", "'Blue'"},                // only one pair goes
      {"Error: no song", ""},
      {"ERROR", ""},
      {"error:-2147024891", ""},
      {"'error:-2147467259'", ""},  // the quotes go first
      {"Erro", "Erro"},             // shorter than "error"
      {"Errors of Youth", ""},      // a real title that begins so: no value
      {"\"Error\"", ""},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},  // case and accents unchanged
      {"MIXED Case", "MIXED Case"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    EXPECT_EQ(unquote(c.answer), c.want);
  }
}

// The real plug-in's clock in the shapes its systems write it, and what other programs on the
// port answer instead.
TEST(AnswersTest, ReadsAsClock) {
  struct Case {
    const char* answer;
    bool want;
  };
  const Case cases[] = {
      {"09:18 AM", true},
      {"9:18 PM", true},
      {"21:18", true},
      {"21:18:05", true},
      {"9:18PM", true},
      {"09:18 am\r\n", true},
      {"12:00 a.m.", true},
      {"9:18 p. m.", true},
      {"9:18\xE2\x80\xAFPM", true},             // a narrow no-break space before PM
      {"\xE5\x8D\x88\xE5\xBE\x8C 9:18", true},  // a marker before the time
      {"0:05", true},
      {"24:00", true},
      {"", false},
      {"   ", false},
      {"yes", false},
      {"error:-2147467259", false},
      {"<!DOCTYPE html><html><body>09:18</body></html>", false},
      {"<p>9:18</p>", false},
      {"{\"time\":\"09:18\"}", false},
      {"\"09:18\"", false},
      {"9:18\n9:19", false},  // two lines
      {"25:00", false},
      {"9:60", false},
      {"9:5", false},
      {"918", false},
      {"123:45", false},
      {"9:18:5", false},
      {"21:18:05:01", false},
      {"2025-03-01 21:18", false},
      {"Now playing at 9:18 PM tonight", false},  // a long text
      {"OK", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    EXPECT_EQ(readsAsClock(c.answer), c.want);
  }
}

}  // namespace
}  // namespace network
