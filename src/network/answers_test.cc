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

}  // namespace
}  // namespace network
