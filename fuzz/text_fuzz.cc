// The UTF-8 reader, the case layer, the JSON string writer, the console's printable form,
// Windows-1252 decoding and the reading of UTF-8 with stray Windows-1252 bytes on arbitrary bytes.

#include <nlohmann/json.hpp>

#include "check.h"
#include "text/case.h"
#include "text/json_writer.h"
#include "text/printable.h"
#include "text/space.h"
#include "text/utf8.h"
#include "text/windows1252.h"

namespace {

using fuzz::require;

std::string fold(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const text::Rune r = text::decodeRune(s, i);
    text::appendUtf8(out, text::simpleFold(r.cp));
    i += r.len;
  }
  return out;
}

void checkReading(std::string_view in) {
  bool allValid = true;
  for (size_t i = 0; i < in.size();) {
    const text::Rune r = text::decodeRune(in, i);
    require(r.len >= 1 && r.len <= 4 && r.len <= in.size() - i, "a character stays in the text");
    const bool invalid = r.cp == text::kReplacementChar && r.len == 1;
    std::string again;
    text::appendUtf8(again, r.cp);
    require(invalid || in.substr(i, r.len) == again, "a character read re-encodes to its bytes");
    allValid = allValid && !invalid;
    i += r.len;
  }
  require(allValid == fuzz::wellFormedUtf8(in), "the reader finds exactly the malformed bytes");
  require(text::isValidUtf8(in) == allValid, "isValidUtf8 agrees with the reader");

  const std::string latin = text::decodeWindows1252(in);
  require(fuzz::wellFormedUtf8(latin), "Windows-1252 text decodes to valid UTF-8");
  size_t chars = 0;
  for (size_t i = 0; i < latin.size(); i += text::decodeRune(latin, i).len) ++chars;
  require(chars == in.size(), "every Windows-1252 byte is one character");
}

// UTF-8 with stray Windows-1252 bytes, read apart from the text layer: a byte that starts a
// well-formed sequence (by the checker of check.h) keeps it, any other is the code page's.
std::string mixedModel(std::string_view in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    size_t kept = static_cast<unsigned char>(in[i]) < 0x80 ? 1 : 0;
    for (size_t len = 2; len <= 4 && kept == 0 && i + len <= in.size(); ++len) {
      const std::string_view seq = in.substr(i, len);
      bool continued = true;  // one sequence, not one and then others
      for (size_t k = 1; k < len; ++k) {
        continued = continued && (static_cast<unsigned char>(seq[k]) & 0xC0) == 0x80;
      }
      if (continued && fuzz::wellFormedUtf8(seq)) kept = len;
    }
    if (kept > 0) {
      out.append(in.substr(i, kept));
      i += kept;
    } else {
      text::appendUtf8(out, text::windows1252Char(static_cast<unsigned char>(in[i])));
      ++i;
    }
  }
  return out;
}

void checkMixed(std::string_view in) {
  const std::string out = text::decodeUtf8OrWindows1252(in);
  require(fuzz::wellFormedUtf8(out), "mixed text decodes to valid UTF-8");
  require(out == mixedModel(in), "valid sequences are kept, every other byte is the code page's");
  if (fuzz::wellFormedUtf8(in)) require(out == in, "valid UTF-8 comes back unchanged");

  // The same bytes with every continuation byte after a lead byte made ASCII: no multi-byte
  // sequence is left, so it is a legacy line and reads as the whole-line decoding reads it.
  std::string legacy(in);
  for (size_t i = 1; i < legacy.size(); ++i) {
    const auto before = static_cast<unsigned char>(legacy[i - 1]);
    if (before >= 0xC0 && (static_cast<unsigned char>(legacy[i]) & 0xC0) == 0x80) legacy[i] = '?';
  }
  require(text::decodeUtf8OrWindows1252(legacy) == text::decodeWindows1252(legacy),
          "a line of Windows-1252 alone reads as before");
}

// What the console must never show: C0, DEL, C1 and the direction embeddings, overrides and
// isolates.
bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The format characters (category Cf) as Unicode 15 has them, apart from the generated tables.
bool isFormat(char32_t c) {
  return c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F ||
         (c >= 0x890 && c <= 0x891) || c == 0x8E2 || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         c == 0x110BD || c == 0x110CD || (c >= 0x13430 && c <= 0x1343F) ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 ||
         (c >= 0xE0020 && c <= 0xE007F);
}

bool isJoiner(char32_t c) { return c == 0x200C || c == 0x200D; }

void checkPrintable(std::string_view in) {
  const std::string out = text::printable(in);
  require(fuzz::wellFormedUtf8(out), "printable text is valid UTF-8");
  size_t shown = 0;
  char32_t before = 0;
  for (size_t i = 0; i < out.size();) {
    const text::Rune r = text::decodeRune(out, i);
    require(!isControl(r.cp), "printable text holds no control character or direction control");
    require(!isFormat(r.cp) || isJoiner(r.cp), "printable text holds no format character");
    require(r.cp == ' ' || !text::isSpace(r.cp), "printable white space is a blank");
    require(r.cp != ' ' || before != ' ', "printable text holds no two blanks in a row");
    before = r.cp;
    ++shown;
    i += r.len;
  }
  require(shown <= text::kLongestShownField, "printable text is cut to its longest");
  require(text::printable(out) == out, "printable text stays as it is");
  // Text that shows as it is: valid, short, no controls, no format characters, single blanks.
  bool plain = fuzz::wellFormedUtf8(in);
  size_t count = 0;
  before = 0;
  for (size_t i = 0; plain && i < in.size();) {
    const text::Rune r = text::decodeRune(in, i);
    plain = !isControl(r.cp) && (!isFormat(r.cp) || isJoiner(r.cp)) &&
            (r.cp == ' ' ? before != ' ' : !text::isSpace(r.cp));
    before = r.cp;
    ++count;
    i += r.len;
  }
  if (plain && count <= text::kLongestShownField) {
    require(out == in, "printable text without controls stays as it is");
  }
}

void checkJsonString(std::string_view in) {
  std::string out;
  text::appendJsonString(out, in);
  require(fuzz::wellFormedUtf8(out), "JSON text is valid UTF-8");
  for (char c : out) {
    require(static_cast<unsigned char>(c) >= 0x20 && c != '<' && c != '>' && c != '&',
            "JSON text holds no raw control, <, > or &");
  }
  require(out.find("\u2028") == std::string::npos && out.find("\u2029") == std::string::npos,
          "JSON text holds no raw line or paragraph separator");
  const nlohmann::json back = nlohmann::json::parse(out, nullptr, false);
  require(back.is_string(), "JSON text is one JSON string");
  require(back.get<std::string>() == fuzz::asRead(in), "JSON text reads back to the characters");
}

void checkCase(std::string_view in) {
  const std::string folded = fold(in);
  require(fold(folded) == folded, "folding is idempotent");
  require(text::equalFold(in, folded), "a text equals its folded form");

  const std::string lower = text::toLower(in);
  require(text::toLower(lower) == lower, "lower-casing is idempotent");
  require(fuzz::wellFormedUtf8(lower), "lower-cased text is valid UTF-8");

  // Two texts, split at the first NUL byte, else the text against itself with ASCII case swapped.
  std::string_view a = in, b;
  std::string swapped;
  if (const size_t nul = in.find('\0'); nul != std::string_view::npos) {
    a = in.substr(0, nul);
    b = in.substr(nul + 1);
  } else {
    swapped.assign(in);
    for (char& c : swapped) {
      if (text::asciiLower(c) != c)
        c = text::asciiLower(c);
      else
        c = text::asciiUpper(c);
    }
    b = swapped;
  }
  const bool equal = text::equalFold(a, b);
  require(equal == (fold(a) == fold(b)), "equalFold compares folded characters");
  require(equal == text::equalFold(b, a), "equalFold is symmetric");
  require(text::equalAsciiFold(a, b) == (text::asciiLowerText(a) == text::asciiLowerText(b)),
          "equalAsciiFold compares ASCII lower case");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  checkReading(in);
  checkMixed(in);
  checkJsonString(in);
  checkCase(in);
  checkPrintable(in);
  return 0;
}
