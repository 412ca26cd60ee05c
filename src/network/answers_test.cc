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

// The clock as computers write it in their languages, and what other programs on the port
// answer instead. What passes here still has to answer the decks as Network Control does.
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
      {"21.18", true},     // Finnish, Italian
      {"21.18.05", true},  // Danish
      {"21 h 18", true},   // Canadian French
      {"21h18", true},
      {"\xD9\xA9:\xD9\xA1\xD9\xA8 \xD9\x85", true},     // Arabic digits, and its word for PM
      {"\xDB\xB2\xDB\xB1:\xDB\xB1\xDB\xB8", true},      // Persian digits
      {"\xE2\x80\x8F\xD9\xA9:\xD9\xA1\xD9\xA8", true},  // a right-to-left mark before it
      {"9:18\xE2\x80\xAFPM", true},                     // a narrow no-break space before PM
      {"\xE5\x8D\x88\xE5\xBE\x8C 9:18", true},          // a marker before the time
      {"\xEC\x98\xA4\xED\x9B\x84 9:18", true},          // Korean
      {"\xEF\xBC\x92\xEF\xBC\x91:\xEF\xBC\x91\xEF\xBC\x98", true},  // full-width digits
      {"0:05", true},
      // An empty answer: VirtualDJ may write no clock for a format it does not know. Only its
      // answers to the decks can then tell it, as they tell any clock.
      {"", true},
      {"   ", true},
      {"yes", false},
      {"no", false},
      {"OK", false},
      {"error:-2147467259", false},
      {"<!DOCTYPE html><html><body>09:18</body></html>", false},
      {"<p>9:18</p>", false},
      {"{\"time\":\"09:18\"}", false},
      {"[\"09:18\"]", false},
      {"\"09:18\"", false},
      {"9:18\n9:19", false},  // two lines
      {"9:18\r\n9:19", false},
      {"9:18\u20289:19", false},  // a line separator
      {"2025-03-01 21:18", false},
      {"21:18 UTC", false},
      {"Now playing at 9:18 PM tonight", false},  // a long text
      {"Not Found", false},
      {"am pm", false},                              // no digit
      {"9:18\xFF", false},                           // not UTF-8
      {"09:18:05 a.m. 09:18:05 a.m. 09:18", false},  // too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    EXPECT_EQ(readsAsClock(c.answer), c.want);
  }
}

// Network Control's answers to "loaded" and "sandbox", against what a program that answers
// every path the same way gives.
TEST(AnswersTest, ReadsAsNetworkControl) {
  struct Case {
    const char* answer;
    bool want;
  };
  const Case cases[] = {
      {"yes", true},
      {"no", true},
      {"No\r\n", true},
      {"true", true},
      {"FALSE", true},
      {"on", true},
      {"off", true},
      {"error:-2147024891", true},
      {"error:-2147467259", true},
      {"ERROR:5", true},
      {"", false},
      {"1", false},
      {"0", false},
      {"21:18:05", false},
      {"09:18 AM", false},
      {"<html><body>yes</body></html>", false},
      {"{\"loaded\":true}", false},
      {"\"yes\"", false},
      {"error:", false},
      {"error:-", false},
      {"error: not found", false},
      {"error:-21474836470", false},  // past 32 bits
      {"yes\nno", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    EXPECT_EQ(readsAsNetworkControl(c.answer), c.want);
  }
}

}  // namespace
}  // namespace network
