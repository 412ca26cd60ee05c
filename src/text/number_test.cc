/*
 * Runs isWholeNumber and parseInt64 over one table of texts, then checks the hexadecimal digit
 * helpers at the edges of their ranges.
 */
#include "text/number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "text/ascii.h"

namespace text {
namespace {

TEST(NumberTest, ParseInt64) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const struct {
    std::string_view in;
    // Kept apart from want because the two can differ: a number too large for 64 bits is still
    // whole but has no value.
    bool whole;
    std::optional<int64_t> want;
  } cases[] = {
      {"0", true, 0},
      {"-0", true, 0},
      {"+42", true, 42},
      {"007", true, 7},
      {"9223372036854775807", true, kMax},
      {"-9223372036854775808", true, kMin},
      {"9223372036854775808", true, std::nullopt},
      {"-9223372036854775809", true, std::nullopt},
      {"99999999999999999999999", true, std::nullopt},
      {"", false, std::nullopt},
      {"-", false, std::nullopt},
      {"+-1", false, std::nullopt},
      {" 1", false, std::nullopt},
      {"1 ", false, std::nullopt},
      {"1.5", false, std::nullopt},
      {"0x10", false, std::nullopt},
      {"\xD9\xA3", false, std::nullopt},  // ARABIC-INDIC DIGIT THREE
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(isWholeNumber(c.in), c.whole);
    // An empty optional differs from one holding 0, so "-0" and a refused text cannot be confused.
    EXPECT_EQ(parseInt64(c.in), c.want);
  }
}

TEST(AsciiTest, HexValue) {
  EXPECT_EQ(hexValue('0'), 0);
  EXPECT_EQ(hexValue('9'), 9);
  EXPECT_EQ(hexValue('a'), 10);
  EXPECT_EQ(hexValue('F'), 15);
  // The neighbours of each range, and a byte whose low bits look like a letter's.
  for (char c : {'/', ':', '@', 'G', '`', 'g', '\x06', '\xC1'}) {
    // Traced as a number, since some of these characters do not print.
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_EQ(hexValue(c), -1);
    EXPECT_FALSE(isHexDigit(c));
  }
  // Goes through the digit table and back, which covers the values between the edges tested above.
  for (int v = 0; v < 16; ++v) EXPECT_EQ(hexValue(kUpperHexDigits[v]), v);
}

}  // namespace
}  // namespace text
