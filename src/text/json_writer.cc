/*
 * Builds a quoted JSON string in one pass, copying what may stand as is and escaping the rest.
 * ASCII goes byte by byte through the switch, other text character by character through
 * decodeRune.
 */
#include "text/json_writer.h"

#include "text/utf8.h"

namespace text {

void appendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  size_t i = 0;
  while (i < s.size()) {
    // Where char is signed, a byte such as 0xC3 would be negative and miss the test below.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const Rune r = decodeRune(s, i);
      // The length tells a bad byte (1) from a properly encoded U+FFFD (3 bytes), which is copied.
      if (r.cp == kReplacementChar && r.len == 1) {
        out += "\\ufffd";
      } else if (r.cp == 0x2028) {
        out += "\\u2028";
      } else if (r.cp == 0x2029) {
        out += "\\u2029";
      } else {
        out.append(s, i, r.len);
      }
      i += r.len;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
}

}  // namespace text
