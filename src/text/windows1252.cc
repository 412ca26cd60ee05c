#include "text/windows1252.h"

#include "text/utf8.h"

namespace text {

namespace {

// What 0x80 to 0x9F stand for (zero: the code point of the same value).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

char32_t windows1252Char(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0) {
    return kHighControls[byte - 0x80];
  }
  return byte;
}

std::string decodeWindows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) appendUtf8(out, windows1252Char(static_cast<unsigned char>(c)));
  return out;
}

std::string decodeUtf8OrWindows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const Rune r = b < 0x80 ? Rune{b, 1} : decodeRune(bytes, i);
    if (r.len == 1 && b >= 0x80) {  // no sequence starts here: a byte of the old code page
      appendUtf8(out, windows1252Char(b));
    } else {
      out.append(bytes.substr(i, r.len));
    }
    i += r.len;
  }
  return out;
}

}  // namespace text
