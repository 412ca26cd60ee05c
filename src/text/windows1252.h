#pragma once

#include <string>
#include <string_view>

namespace text {

// The character that one Windows-1252 byte stands for, as the WHATWG Encoding Standard's
// decoder reads it: ASCII and 0xA0 to 0xFF as the code point of the same value, 0x80 to 0x9F
// through the code page's table (the five bytes it leaves unmapped, 0x81, 0x8D, 0x8F, 0x90 and
// 0x9D, as the C1 code points of the same value).
char32_t windows1252Char(unsigned char byte);

// Windows-1252 text as UTF-8, every byte one character.
std::string decodeWindows1252(std::string_view bytes);

// Text that is UTF-8 with bytes of Windows-1252 among it (a tag editor that added one letter in
// the old code page to a UTF-8 line) as UTF-8: every valid UTF-8 sequence stays as it is, and
// each byte that belongs to none (a stray continuation, a truncated or overlong sequence, a
// surrogate) is read as one Windows-1252 character. Valid UTF-8 comes back unchanged; a text
// without any valid multi-byte sequence reads as decodeWindows1252 reads it.
std::string decodeUtf8OrWindows1252(std::string_view bytes);

}  // namespace text
