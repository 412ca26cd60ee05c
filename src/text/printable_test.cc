/*
 * Checks printable and validUtf8 by running tables of byte strings through them and comparing the
 * whole result. The first table gives two expected outputs per input, so a row shows side by side
 * what a console line replaces and what UTF-8 repair alone leaves standing. The second table
 * covers printable only: runs of white space, dropped characters and the length limit. Non-ASCII
 * characters are spelled as hex bytes, so the tables do not depend on the source file's encoding.
 */
#include "text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(Printable, ControlsAndInvalidBytes) {
  struct Case {
    const char* name;
    // A std::string, not a C string, because the NUL row needs its explicit length of 4 to carry
    // the zero byte and what follows it.
    std::string in;
    std::string want;       // printable
    std::string wantValid;  // validUtf8: control characters stay
  };
  const std::string F = "\xEF\xBF\xBD";
  // Literals break after a hex escape when the next character is a hex digit: "\x07B" would read
  // as one escape, while "\x07" "B" stays two characters.
  const Case cases[] = {
      {"empty", "", "", ""},
      {"letters and signs stay", "Caf\xC3\xA9 \xC2\xB7 \xF0\x9F\x8E\xB5 ~!",
       "Caf\xC3\xA9 \xC2\xB7 \xF0\x9F\x8E\xB5 ~!", "Caf\xC3\xA9 \xC2\xB7 \xF0\x9F\x8E\xB5 ~!"},
      {"a real U+FFFD stays", F, F, F},
      {"terminal title",
       "A\x1B]0;x\x07"
       "B",
       "A" + F + "]0;x" + F + "B",
       "A\x1B]0;x\x07"
       "B"},
      {"clear screen", "\x1B[2J", F + "[2J", "\x1B[2J"},
      {"C1 control sequence introducer",
       "a\xC2\x9B"
       "2J",
       "a" + F + "2J",
       "a\xC2\x9B"
       "2J"},
      {"tab, line feed, carriage return: blanks", "a\tb\nc\rd", "a b c d", "a\tb\nc\rd"},
      {"NUL and DEL", std::string("a\0b\x7F", 4), "a" + F + "b" + F, std::string("a\0b\x7F", 4)},
      {"the edges of C1, then a no-break space", "\xC2\x80\xC2\x9F\xC2\xA0", F + F + " ",
       "\xC2\x80\xC2\x9F\xC2\xA0"},
      {"a raw byte that is no UTF-8",
       "\x9B"
       "2J\xE9",
       F + "2J" + F, F + "2J" + F},
      {"a truncated sequence, then a letter",
       "\xE2\x82"
       "A",
       F + F + "A", F + F + "A"},
      // U+202E (right-to-left override) and U+2066 (left-to-right isolate) and the ends of both
      // ranges; beside them U+2029 and U+202F are white space, U+2065 is no character yet and
      // stays, and U+206A is a format character of its own.
      {"direction overrides and isolates",
       "a\xE2\x80\xAE"
       "b\xE2\x81\xA6"
       "c\xE2\x80\xAA\xE2\x81\xA9",
       "a" + F + "b" + F + "c" + F + F,
       "a\xE2\x80\xAE"
       "b\xE2\x81\xA6"
       "c\xE2\x80\xAA\xE2\x81\xA9"},
      {"beside the direction controls", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       " \xE2\x81\xA5", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
      {"an overlong slash and a surrogate", "\xC0\xAF\xED\xA0\x80", F + F + F + F + F,
       F + F + F + F + F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printable(c.in), c.want);
    // The clear-screen row shows the difference: ESC becomes U+FFFD in printable but stays here.
    // Invalid bytes change in both, one U+FFFD per byte, so the overlong slash (2 bytes) and the
    // surrogate (3 bytes) give five.
    EXPECT_EQ(validUtf8(c.in), c.wantValid);
  }
}

// Needed because U+FFFD takes three bytes in UTF-8, and std::string's fill constructor repeats
// only a single char.
std::string repeated(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// Whatever a text holds, it shows as part of one line: white space, the characters that show
// nothing and any length included.
TEST(Printable, OneLineOfItsOwnText) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const std::string F = "\xEF\xBF\xBD";
  // Three bytes but one character, so 199 letters and this fill the limit of 200 exactly.
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string filler(120, ' ');
  // In the row cut by characters, 100 letters and 150 lone lead bytes make 250 characters; the
  // first 199 are 100 letters and 99 U+FFFD, then the ellipsis. In the row after it, 199 letters,
  // a dropped zero-width space and one blank for the run make 200, so the "y" is the 201st and
  // forces the cut.
  const Case cases[] = {
      {"a run of blanks becomes one", "Blue Monday" + filler + "[9:02 pm] Connected",
       "Blue Monday [9:02 pm] Connected"},
      {"every kind of white space, mixed",
       "a \t\r\n\v\f\xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x83\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80"
       "b",
       "a b"},
      {"line and paragraph separators",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c",
       "a b c"},
      {"white space at the ends: one blank each", "\n\n Title \r\n", " Title "},
      {"a blank alone stays", " ", " "},
      {"zero-width space, byte-order mark, word joiner: dropped",
       "a\xE2\x80\x8B"
       "b\xEF\xBB\xBF"
       "c\xE2\x81\xA0"
       "d",
       "abcd"},
      {"direction marks LRM, RLM and ALM: dropped",
       "a\xE2\x80\x8E"
       "b\xE2\x80\x8F"
       "c\xD8\x9C"
       "d",
       "abcd"},
      {"soft hyphen and tag characters: dropped",
       "re\xC2\xAD"
       "mix\xF3\xA0\x80\x81\xF3\xA0\x81\xA1\xF3\xA0\x81\xBF",
       "remix"},
      {"a dropped character between blanks leaves one blank", "a \xE2\x80\x8B b", "a b"},
      {"joiners stay: emoji and scripts need them",
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x8E\xA4 \xD9\x85\xE2\x80\x8C\xD9\x8A",
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x8E\xA4 \xD9\x85\xE2\x80\x8C\xD9\x8A"},
      {"a control between blanks shows", "a \x01 b", "a " + F + " b"},
      {"200 characters stay whole", std::string(200, 'x'), std::string(200, 'x')},
      {"201 characters are cut", std::string(201, 'x'), std::string(199, 'x') + ellipsis},
      {"cut by characters, not bytes", std::string(100, 'x') + std::string(150, '\xC3'),
       std::string(100, 'x') + repeated(F, 99) + ellipsis},
      {"white space and dropped characters count once or not at all",
       std::string(199, 'x') + "\xE2\x80\x8B \t y", std::string(199, 'x') + ellipsis},
      {"a very long title is cut, however long", std::string(1 << 20, 'z'),
       std::string(199, 'z') + ellipsis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printable(c.in), c.want);
  }
}

}  // namespace
}  // namespace text
