/*
 * Runs command lines through the option parser and compares what comes out with tables of expected
 * results. parse() is the common path: it defines the program's options on a new parser, parses
 * the row's arguments and hands back the parser's result together with the variables it wrote.
 * Because parser and variables are new for each call, no row sees what an earlier one set. The
 * tables cover accepted lines, rejected ones, help, unused words and the places of secret values.
 * Two tests pass the parsed result on, to unusedWordsMessage and to networkControlPorts, and the
 * usage text is compared as a whole without any parsing.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace app {
namespace {

using Outcome = OptionParser::Outcome;

// Keeps both halves of a parse together: what the parser reports and the variables it filled,
// since the checks often need the two for the same line.
struct Parsed {
  OptionParser::ParseResult result;
  Options values;
};

// The parser writes through pointers into p.values, so p has to exist before the options are
// defined and stay in place until Parse is done. The parser itself ends with this function; what
// is returned holds only plain values.
Parsed parse(const std::vector<std::string>& args) {
  OptionParser parser("boothline-now-playing");
  Parsed p;
  // Defining comes before parsing: it gives the parser the addresses to write to, and a name that
  // is not defined is rejected as unknown, or ends the parsing when written with a slash.
  defineOptions(parser, p.values);
  p.result = parser.Parse(args);
  return p;
}

// Each row names only what differs from a default Options, yet all eight variables are compared,
// so an option that also changed a neighbour's variable would fail here.
TEST(OptionsTest, AcceptedCommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Options want;
  };
  // Builds the expected values from the defaults plus one change. The parameter is generic because
  // each row passes a lambda of its own type.
  auto with = [](auto change) {
    Options c;
    change(c);
    return c;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, Options{}},
      {"value in the next argument", {"-key", "abc"}, with([](auto& c) { c.key = "abc"; })},
      {"value after equals", {"-key=abc"}, with([](auto& c) { c.key = "abc"; })},
      {"two dashes", {"--key", "abc", "--port=9000"}, with([](auto& c) {
         // One line mixes both value forms: the key takes the next argument, the port the text
         // after its equals sign.
         c.key = "abc";
         c.port = 9000;
       })},
      {"equals inside the value", {"-key=a=b"}, with([](auto& c) { c.key = "a=b"; })},
      {"empty value after equals", {"-site="}, Options{}},
      {"blanks kept in the value", {"-key", "  k  "}, with([](auto& c) { c.key = "  k  "; })},
      {"next argument taken even when it looks like an option",
       {"-key", "-reset"},
       with([](auto& c) { c.key = "-reset"; })},
      {"all six",
       {"-key", "k", "-site", "http://127.0.0.1:1", "-port", "80", "-password", "pw", "-history",
        "C:\\Hist", "-reset"},
       with([](auto& c) {
         // The row gives six of the eight options; the two that forget saved values have a row of
         // their own further down.
         c.key = "k";
         c.site = "http://127.0.0.1:1";
         c.port = 80;
         c.password = "pw";
         c.history = "C:\\Hist";
         c.reset = true;
       })},
      {"switch by its name alone", {"-reset", "-key", "k"}, with([](auto& c) {
         // A switch doesn't take the next argument as its value, so "-key" after it is read as an
         // option again.
         c.reset = true;
         c.key = "k";
       })},
      {"switch set to false", {"-reset", "-reset=false"}, Options{}},
      {"switch set to true", {"--reset=1"}, with([](auto& c) { c.reset = true; })},
      {"last value wins", {"-port", "1", "-port=2", "-key", "a", "-key", "b"}, with([](auto& c) {
         // Both ways of writing a value count as the same option: "-port 1" is replaced by
         // "-port=2", and key "a" by "b".
         c.port = 2;
         c.key = "b";
       })},
      {"negative port", {"-port", "-5"}, with([](auto& c) { c.port = -5; })},
      {"plus sign", {"-port=+443"}, with([](auto& c) { c.port = 443; })},
      {"port beyond 65535", {"-port", "70000"}, with([](auto& c) { c.port = 70000; })},
      {"largest 64-bit port", {"-port", "9223372036854775807"}, with([](auto& c) {
         // The largest number accepted; 9223372036854775808, one more, is in the rejected table as
         // out of range.
         c.port = INT64_MAX;
       })},
      {"smallest 64-bit port", {"-port", "-9223372036854775808"}, with([](auto& c) {
         // The smallest number has a magnitude one greater than the largest has, so reading the
         // digits as a positive number first and negating them afterwards would not fit into 64
         // bits.
         c.port = INT64_MIN;
       })},
      {"stops at a non-option",
       {"-key", "a", "extra", "-port", "oops", "-nonsense"},
       with([](auto& c) { c.key = "a"; })},
      {"stops at a lone dash", {"-", "-key", "a"}, Options{}},
      {"stops after a double dash", {"-reset", "--", "-key", "a"}, with([](auto& c) {
         // The switch before the "--" still counts, while "-key a" after it is left unused and the
         // key stays empty.
         c.reset = true;
       })},
      {"stops at an empty argument", {"", "-key", "a"}, Options{}},
      // As Windows programs take options.
      {"slash and the value in the next argument", {"/port", "8081"}, with([](auto& c) {
         // The slash form may take its value from the next argument too, just as the dash form
         // does.
         c.port = 8081;
       })},
      {"slash and equals", {"/port=8081", "/key=a"}, with([](auto& c) {
         c.port = 8081;
         c.key = "a";
       })},
      {"slash and colon", {"/history:C:\\Hist", "/reset"}, with([](auto& c) {
         // The value starts after the first colon, so the colon of the drive stays in it:
         // "/history:C:\Hist" gives "C:\Hist".
         c.history = "C:\\Hist";
         c.reset = true;
       })},
      {"slash with a name not defined stops, as a path would",
       {"/home/dj", "-key", "a"},
       Options{}},
      {"forgetting", {"-forget-port", "/forget-password"}, with([](auto& c) {
         // Dash and slash switches can stand in the same line, and neither needs a value.
         c.forgetPort = true;
         c.forgetPassword = true;
       })},
      {"a quote in a password is the password's", {"-password", "a\"b"}, with([](auto& c) {
         // The rule against double quotes leaves out secret options, since a password may well
         // hold one. The same character in -history is rejected, as AQuoteLeftOpenIsSaid shows.
         c.password = "a\"b";
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = parse(c.args);
    // ASSERT ends the whole test at the first row that isn't parsed, because comparing its
    // variables would say nothing; the parser's message is printed as the reason.
    ASSERT_EQ(p.result.outcome, Outcome::Parsed) << p.result.message;
    EXPECT_EQ(p.values.key, c.want.key);
    EXPECT_EQ(p.values.site, c.want.site);
    // Compared as optionals, so an absent port is different from a port of 0.
    EXPECT_EQ(p.values.port, c.want.port);
    EXPECT_EQ(p.values.password, c.want.password);
    EXPECT_EQ(p.values.history, c.want.history);
    EXPECT_EQ(p.values.reset, c.want.reset);
    EXPECT_EQ(p.values.forgetPort, c.want.forgetPort);
    EXPECT_EQ(p.values.forgetPassword, c.want.forgetPassword);
  }
}

// Pins the exact wording. Messages name the option with a single dash however it was typed:
// "--nonsense=1" is reported as "-nonsense" without its value, and "/port x" as "-port". Only the
// syntax errors repeat the argument as given, as in "---key".
TEST(OptionsTest, RejectedCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Names are matched with their case, so "-Key" is unknown. A number must fill the whole value: a
  // blank in front, a fraction, a hex prefix or a second sign makes it "not a whole number",
  // whereas one that is well formed but too large is "out of range". With "-key k -bogus -key j"
  // the valid options around the unknown one don't save the line.
  const std::vector<Case> cases = {
      {{"-nonsense"}, "unknown option: -nonsense"},
      {{"--nonsense=1"}, "unknown option: -nonsense"},
      {{"-Key", "k"}, "unknown option: -Key"},
      {{"-key"}, "option needs a value: -key"},
      {{"-reset", "-port"}, "option needs a value: -port"},
      {{"-port", "abc"}, "invalid value \"abc\" for option -port: not a whole number"},
      {{"-port="}, "invalid value \"\" for option -port: not a whole number"},
      {{"-port", "80.5"}, "invalid value \"80.5\" for option -port: not a whole number"},
      {{"-port", " 80"}, "invalid value \" 80\" for option -port: not a whole number"},
      {{"-port", "0x50"}, "invalid value \"0x50\" for option -port: not a whole number"},
      {{"-port", "+-5"}, "invalid value \"+-5\" for option -port: not a whole number"},
      {{"-port", "9223372036854775808"},
       "invalid value \"9223372036854775808\" for option -port: out of range"},
      {{"-port", "-9223372036854775809"},
       "invalid value \"-9223372036854775809\" for option -port: out of range"},
      {{"-reset=maybe"}, "invalid value \"maybe\" for option -reset: not true or false"},
      {{"---key", "k"}, "bad option syntax: ---key"},
      {{"-=k"}, "bad option syntax: -=k"},
      {{"-key", "k", "-bogus", "-key", "j"}, "unknown option: -bogus"},
      {{"/port", "x"}, "invalid value \"x\" for option -port: not a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Parsed p = parse(c.args);
    // The outcome is checked with EXPECT, so the message is still compared, and printed, when the
    // outcome is wrong.
    EXPECT_EQ(p.result.outcome, Outcome::Rejected);
    EXPECT_EQ(p.result.message, c.message);
  }
}

// -history "C:\VirtualDJ\History\" -port 8099, as Windows and a shell read it: what happened,
// quoting the value, and the parser's advice.
TEST(OptionsTest, AQuoteLeftOpenIsSaid) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string advice;
  };
  // The opening shared by the advice of all three rows; what follows it is the option written
  // properly, with the value cut at its first quote.
  const std::string open =
      ": a backslash just before a closing quote keeps the quote open, so the rest of the line "
      "joined the value. Leave that backslash out: ";
  // The message quotes the value byte for byte, the advice is made printable. In the last row the
  // escape byte 0x1b stays in the message, but becomes U+FFFD (EF BF BD) in the advice, so a
  // terminal would not act on it. The first row's value runs on to "-port 8099"; the advice keeps
  // only "C:\VirtualDJ\History" from before the quote.
  const std::vector<Case> cases = {
      {{"-history", "C:\\VirtualDJ\\History\" -port 8099"},
       "the value of -history holds a quote (C:\\VirtualDJ\\History\" -port 8099)",
       open + "-history \"C:\\VirtualDJ\\History\""},
      {{"-site=https://x\""},
       "the value of -site holds a quote (https://x\")",
       open + "-site \"https://x\""},
      {{"/history:C:\\a\x1b[2J\" x"},
       "the value of -history holds a quote (C:\\a\x1b[2J\" x)",
       open + "-history \"C:\\a\xEF\xBF\xBD[2J\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Parsed p = parse(c.args);
    EXPECT_EQ(p.result.outcome, Outcome::Rejected);
    EXPECT_EQ(p.result.message, c.message);
    EXPECT_EQ(p.result.advice, c.advice);
  }
}

// Help is recognised only where an option could stand: options before it are read normally, and a
// value attached to it, as in "-help=1", changes nothing.
TEST(OptionsTest, HelpWherePlacedBeforeTheEnd) {
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"-h"},
                                             {"-help"},
                                             {"--help"},
                                             {"-key", "k", "-h"},
                                             {"-help=1"},
                                             {"-?"},
                                             {"--?"},
                                             {"/?"},
                                             {"-port", "80", "/?"}}) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(parse(args).result.outcome, Outcome::Help);
  }
  // The same words without their meaning: after "--", after a word that already ended the options,
  // and as the value of -key. "/h" is not a defined name, so it ends the parsing like a path would
  // instead of asking for help.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--", "-h"}, {"stop", "/?"}, {"-key", "/?"}, {"/h"}}) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(parse(args).result.outcome, Outcome::Parsed);
  }
}

// Checks how many words are left over together with the password and port, which shows where the
// parsing stopped: a -port behind that place must stay absent.
TEST(OptionsTest, CountsTheWordsLeftUnused) {
  struct Case {
    std::vector<std::string> args;
    std::size_t leftover;
    std::string password;
    std::optional<int64_t> port;
  };
  // In "-password my secret -port 9502" the password is only "my", and "secret", "-port" and
  // "9502" make 3 unused words. A "--" is not counted, so "-- -port 9502" leaves 2, but a lone "-"
  // is itself an unused word, so "- -port 9502" leaves 3. An empty argument counts as well.
  const std::vector<Case> cases = {
      {{}, 0, "", std::nullopt},
      {{"-password", "my secret", "-port", "9502"}, 0, "my secret", 9502},
      // A password with a blank, not quoted: the options before it keep their meaning.
      {{"-port", "9502", "-password", "my", "secret"}, 1, "my", 9502},
      {{"-password", "my", "secret", "-port", "9502"}, 3, "my", std::nullopt},
      {{"secret"}, 1, "", std::nullopt},
      {{"-password", "pw", "--"}, 0, "pw", std::nullopt},
      {{"-password", "pw", "--", "-port", "9502"}, 2, "pw", std::nullopt},
      {{"-", "-port", "9502"}, 3, "", std::nullopt},
      {{"", "x"}, 2, "", std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the failing row by its full argument list, as the rows have no name.
    SCOPED_TRACE(testing::PrintToString(c.args));
    Parsed p = parse(c.args);
    ASSERT_EQ(p.result.outcome, Outcome::Parsed);
    EXPECT_EQ(p.result.unused.words.size(), c.leftover);
    EXPECT_EQ(p.values.password, c.password);
    EXPECT_EQ(p.values.port, c.port);
  }
}

// The words left unused, named with the advice that fits them; words that may be part of a
// secret are only counted.
TEST(OptionsTest, TheUnusedWordsLine) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // Words right after a secret's value are only counted, and the advice names that secret's
  // option. A "--" in between lifts this: after "-password pw --" the words are shown. Otherwise a
  // quote inside a word brings the advice on backslashes, and the general advice is used for the
  // rest. Control bytes are replaced before a word is shown, as in the last row.
  const std::vector<Case> cases = {
      {{"-password", "my", "secret", "-port", "9502"},
       "I didn't use the last 3 words of the command line. They follow your -password and may be "
       "part of it, so I don't show them. Put a value with spaces in quotes, as -password "
       "\"words with spaces\"."},
      {{"/password:my", "secret"},
       "I didn't use the last word of the command line. They follow your -password and may be "
       "part of it, so I don't show them. Put a value with spaces in quotes, as -password "
       "\"words with spaces\"."},
      {{"-key", "abc", "def"},
       "I didn't use the last word of the command line. They follow your -key and may be part of "
       "it, so I don't show them. Put a value with spaces in quotes, as -key \"words with "
       "spaces\"."},
      {{"-history", "C:\\My", "Music\\History"},
       "I didn't use \"Music\\History\" at the end of the command line. Each option starts with "
       "-, as in -port 8081, and a value with spaces goes in quotes."},
      {{"-port", "8081", "8082", "/nope"},
       "I didn't use \"8082\" \"/nope\" at the end of the command line. Each option starts with "
       "-, as in -port 8081, and a value with spaces goes in quotes."},
      {{"-reset", "C:\\x\" more"},
       "I didn't use \"C:\\x\" more\" at the end of the command line. A backslash just before a "
       "closing quote keeps the quote open: leave that backslash out, as -history "
       "\"D:\\VirtualDJ\\History\"."},
      {{"-password", "pw", "--", "-port", "9502"},
       "I didn't use \"-port\" \"9502\" at the end of the command line. Nothing after -- is "
       "read."},
      {{"stray\x1b[2J"},
       "I didn't use \"stray\xEF\xBF\xBD[2J\" at the end of the command line. Each option starts "
       "with -, as in -port 8081, and a value with spaces goes in quotes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Parsed p = parse(c.args);
    ASSERT_EQ(p.result.outcome, Outcome::Parsed);
    // The line is built from the unused words of a real parse, so the parser's note of the secret
    // before them is tested along with the wording.
    EXPECT_EQ(unusedWordsMessage(p.result.unused), c.line);
  }
}

// Where the key and the password stand, so that they can be blanked out of the command line.
TEST(OptionsTest, SecretValuesAreLocated) {
  using Places = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Case {
    std::vector<std::string> args;
    Places want;
  };
  // Each pair is the argument's index and the byte where the value starts in it. A value in its
  // own argument starts at 0. In "-key=k" it starts at 5, after the dash, three letters and the
  // equals sign; "--password=p" gives 2 + 8 + 1 = 11 and "/password:p" 1 + 8 + 1 = 10. Repeated
  // secrets are all listed, also those that a later one overrides, and a line that ends in an
  // error or in help still lists what was read before.
  const std::vector<Case> cases = {
      {{"-port", "80", "-history", "h"}, {}},
      {{"-key", "k", "-password", "p"}, {{1, 0}, {3, 0}}},
      {{"-key=k", "--password=p", "/password:p"}, {{0, 5}, {1, 11}, {2, 10}}},
      {{"-key", "k", "-key", "j"}, {{1, 0}, {3, 0}}},
      {{"-password", "p", "-nope"}, {{1, 0}}},  // rejected, but read
      {{"-key", "k", "-h"}, {{1, 0}}},
      {{"--", "-key", "k"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Places got;
    // The loop binds to a member of the temporary that parse returns, which keeps the whole
    // temporary alive until the loop ends. That holds for plain member access like this one.
    for (const OptionParser::SecretPlace& s : parse(c.args).result.secrets) {
      // Turned into pairs because SecretPlace defines no comparison, while pairs can be compared
      // and printed by the test library.
      got.emplace_back(s.index, s.from);
    }
    EXPECT_EQ(got, c.want);
  }
}

// The usage text in the words and placeholders of the README's table of options.
TEST(OptionsTest, UsageListsEveryOptionWithItsPlaceholderAndHelp) {
  // Nothing is parsed here, as the usage depends on the definitions alone. The values start out
  // empty, absent or off, which is why the expected text shows no defaults.
  OptionParser parser("boothline-now-playing");
  Options values;
  defineOptions(parser, values);
  EXPECT_EQ(parser.Usage(),
            "Usage: boothline-now-playing [options]\n"
            "  -key KEY\n"
            "        your boothline key (saved for next time)\n"
            "  -site URL\n"
            "        boothline address (for testing)\n"
            "  -port N\n"
            "        VirtualDJ Network Control port (found by itself on 80 or 8080; saved for next "
            "time)\n"
            "  -password PW\n"
            "        VirtualDJ Network Control password, if you set one (saved for next time)\n"
            "  -history FOLDER\n"
            "        VirtualDJ History folder (or VirtualDJ's own folder holding it), if it's "
            "somewhere unusual\n"
            "  -reset\n"
            "        ask for a new key and replace the saved one once it is accepted\n"
            "  -forget-port\n"
            "        forget the saved -port and look on 80 and 8080 again\n"
            "  -forget-password\n"
            "        forget the saved -password\n");
}

// Without -port Network Control is looked for on 8080 and then on the plug-in's own 80; with it,
// on that port alone, whatever its value.
TEST(OptionsTest, NetworkControlPortsFollowThePortOption) {
  struct Case {
    std::vector<std::string> args;
    std::vector<int64_t> want;
  };
  // Whether a port was given decides, not its value: "-port 8080" gives 8080 without the fallback
  // to 80, and "-port 0" gives 0 instead of the usual pair.
  const Case cases[] = {
      {{}, {8080, 80}},        {{"-key", "k"}, {8080, 80}}, {{"-port", "8080"}, {8080}},
      {{"-port", "80"}, {80}}, {{"-port=9502"}, {9502}},    {{"-port", "0"}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Parsed p = parse(c.args);
    ASSERT_EQ(p.result.outcome, Outcome::Parsed);
    EXPECT_EQ(networkControlPorts(p.values.port), c.want);
  }
}

}  // namespace
}  // namespace app
