// Compares decodeHtmlText with Python's html.unescape, and decodeHtmlAttribute with the
// attribute values that html5lib's HTML5 parser reads, on many generated texts. Python's
// html.unescape drops the control characters and noncharacters that a numeric reference
// names, where HTML5 keeps them; that oracle is told to keep them too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "text/html.h"

namespace text {
namespace {

// Generates random texts from fragments of character references, has a Python script decode them,
// and compares the answers with this library's decoders. Texts travel both ways through temporary
// files as one line of hexadecimal each, so line n of the script's output answers text n. Both
// tests go through compareWithOracle, which pairs a script mode with the matching decoder, and
// both are skipped when the interpreter is not installed.
const char kPython[] = "/usr/bin/python3";

// Takes the mode, the input path and the output path as arguments. In attribute mode the text is
// placed between double quotes, so no generated text may contain a double quote, which would end
// the value early. The surrogatepass handler lets a lone surrogate in an answer be written out
// instead of raising an error.
const char kOracle[] = R"(
import html, sys
html._invalid_codepoints = frozenset()
mode, src, dst = sys.argv[1], sys.argv[2], sys.argv[3]
if mode == 'attribute':
    import html5lib
    def decode(text):
        fragment = html5lib.parseFragment('<a title="' + text + '">', namespaceHTMLElements=False)
        return fragment[0].get('title')
else:
    decode = html.unescape
with open(src) as f, open(dst, 'w') as g:
    for line in f:
        text = bytes.fromhex(line.strip()).decode('utf-8')
        g.write(decode(text).encode('utf-8', 'surrogatepass').hex() + '\n')
)";

// Lower-case digits, because the result is compared as text with what Python's hex() writes.
// Encoding also keeps a newline inside a text from splitting its line.
std::string toHex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char ch : s) {
    // Where char is signed, a byte such as 0xC3 is negative and would give a negative index; as
    // unsigned it yields "c3".
    const auto c = static_cast<unsigned char>(ch);
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::vector<std::string> generate(int count) {
  // Repeated entries are drawn more often. Neighbours join into edge cases: "&", "not", "in" gives
  // "&notin", which text decoding reads as the legacy name "not" followed by "in", while a
  // following ";" completes the longer name.
  const std::vector<std::string> pieces = {"&",
                                           "&",
                                           "&",
                                           "#",
                                           "x",
                                           "X",
                                           ";",
                                           ";",
                                           "amp",
                                           "AMP",
                                           "not",
                                           "notin",
                                           "in",
                                           "lt",
                                           "gt",
                                           "hellip",
                                           "AElig",
                                           "aelig",
                                           "frac12",
                                           "frac1",
                                           "nbsp",
                                           "CounterClockwiseContourIntegral",
                                           "reg",
                                           "copy",
                                           "=",
                                           "gae",
                                           "NotEqualTilde",
                                           "0",
                                           "1",
                                           "2",
                                           "9",
                                           "a",
                                           "e",
                                           "f",
                                           "F",
                                           "z",
                                           " ",
                                           "\xC3\xA9",
                                           "128",
                                           "x80",
                                           "x9F",
                                           "D800",
                                           "dfff",
                                           "10FFFF",
                                           "110000",
                                           "99999999999",
                                           "0000",
                                           "13",
                                           "\t",
                                           "<",
                                           "b>",
                                           "\n"};
  // The fixed seed gives the same texts on every run with the same standard library, so a reported
  // mismatch can be reproduced. A smaller count yields a prefix of a larger one.
  std::mt19937 rng(20240501);
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 12);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string s;
    for (int n = length(rng); n > 0; --n) s += pieces[pick(rng)];
    out.push_back(s);
  }
  return out;
}

// Runs the oracle in `mode` over the generated texts and compares each answer with `decode`.
void compareWithOracle(const char* mode, std::string (*decode)(std::string_view), int count) {
  std::string dir = ::testing::TempDir();
  // The mode and process id keep tests running side by side from sharing files.
  std::string tag = std::string(mode) + "_" + std::to_string(getpid());
  std::string in = dir + "html_oracle_in_" + tag;
  std::string out = dir + "html_oracle_out_" + tag;
  std::string script = dir + "html_oracle_" + tag + ".py";
  std::vector<std::string> texts = generate(count);
  {
    std::ofstream f(in);
    for (const auto& t : texts) f << toHex(t) << '\n';
    std::ofstream s(script);
    s << kOracle;
  }
  std::string command = std::string(kPython) + " " + script + " " + mode + " " + in + " " + out;
  // A failed assertion returns from this function at once. An exception in the script, such as a
  // failed html5lib import, arrives here as a non-zero status.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream f(out);
  std::string line;
  size_t i = 0;
  int failures = 0;
  while (std::getline(f, line) && i < texts.size()) {
    std::string got = toHex(decode(texts[i]));
    // Only the first ten mismatches are printed; one is enough to fail the test.
    if (got != line && ++failures <= 10) {
      ADD_FAILURE() << "input " << toHex(texts[i]) << "\n oracle " << line << "\n ours   " << got;
    }
    ++i;
  }
  // Catches an output with fewer lines than texts, which the loop alone would accept.
  EXPECT_EQ(i, texts.size());
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(script.c_str());
}

TEST(DecodeHtmlTextOracle, MatchesPython) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " not found";
  compareWithOracle("text", decodeHtmlText, 20000);
}

TEST(DecodeHtmlAttributeOracle, MatchesHtml5lib) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " not found";
  compareWithOracle("attribute", decodeHtmlAttribute, 8000);
}

}  // namespace
}  // namespace text
