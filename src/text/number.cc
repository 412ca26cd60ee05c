/*
 * Checks and reads signed decimal integers. Both public functions split off the sign with
 * digitsOf, and parseInt64 relies on isWholeNumber having admitted digits only.
 */
#include "text/number.h"

#include "text/ascii.h"

namespace text {

namespace {

// The digits after an optional sign, and whether the sign was '-'.
std::string_view digitsOf(std::string_view s, bool& negative) {
  negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  return s;
}

}  // namespace

bool isWholeNumber(std::string_view s) {
  bool negative;
  const std::string_view digits = digitsOf(s, negative);
  if (digits.empty()) return false;
  for (char c : digits) {
    if (!isDigit(c)) return false;
  }
  return true;
}

std::optional<int64_t> parseInt64(std::string_view s) {
  if (!isWholeNumber(s)) return std::nullopt;
  bool negative;
  const std::string_view digits = digitsOf(s, negative);
  uint64_t n = 0;
  // The negative side reaches one further, to 2^63.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (char c : digits) {
    const unsigned d = static_cast<unsigned>(c - '0');
    // Tests before multiplying, so n never exceeds limit: after 922337203685477580 a final 7
    // passes, but 8 is refused for a positive number.
    if (n > (limit - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  // Subtracting 1 first keeps 2^63 within int64_t during the cast; zero is apart because n - 1
  // would wrap.
  if (negative) return n == 0 ? 0 : -static_cast<int64_t>(n - 1) - 1;
  return static_cast<int64_t>(n);
}

}  // namespace text
