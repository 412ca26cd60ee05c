#pragma once

namespace text {

// ASCII character classes, for protocol texts and file formats (numbers, schemes, host names,
// character references). Bytes outside ASCII belong to none of them.
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The value of a hexadecimal digit of either case, or -1 when `c` is none.
constexpr int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr bool isHexDigit(char c) { return hexValue(c) >= 0; }

// The hexadecimal digits by value, upper case (percent-encoding writes them so).
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

}  // namespace text
