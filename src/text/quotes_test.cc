#include "text/quotes.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(QuotesTest, WithoutQuotes) {
  const struct {
    std::string_view in;
    std::string_view want;
  } cases[] = {
      {"\"Heroes\"", "Heroes"},
      {"'Heroes'", "Heroes"},
      {"\"\"", ""},
      {"''", ""},
      {"\"", "\""},
      {"'", "'"},
      {"\"Heroes'", "\"Heroes'"},  // not a pair
      {"'Heroes\"", "'Heroes\""},
      {"\"Heroes", "\"Heroes"},  // one side only
      {"Heroes\"", "Heroes\""},
      {"''Blue''", "'Blue'"},    // one pair only
      {" 'Blue' ", " 'Blue' "},  // white space is not trimmed here
      {"\xE2\x80\x9CHeroes\xE2\x80\x9D", "\xE2\x80\x9CHeroes\xE2\x80\x9D"},  // typographic quotes
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(withoutQuotes(c.in), c.want);
  }
}

}  // namespace
}  // namespace text
