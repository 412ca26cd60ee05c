#pragma once

#include <string>
#include <string_view>

namespace text {

// Decodes the character references in HTML text as a browser does outside attributes: the
// HTML5 named references (longest match wins; the legacy names such as "&amp" also work
// without their ';'), and decimal and hexadecimal numeric references (0x80 to 0x9F through
// the Windows-1252 table; 0, surrogates and values above 0x10FFFF give U+FFFD). Anything that
// is no reference stays as it is, and bytes other than references pass through unchanged,
// whatever their encoding.
std::string decodeHtmlText(std::string_view in);

// Decodes the character references in an HTML attribute value: as decodeHtmlText, except that
// a legacy name without its ';' stays as written when a letter, a digit or '=' follows it, so
// "Dub&reggae" and "a&copy=1" stay while "&copy 2024" and "&amp;" decode.
std::string decodeHtmlAttribute(std::string_view in);

}  // namespace text
