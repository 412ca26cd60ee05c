/*
 * Checks the text helpers on fixed inputs, and Console and InputReader through helpers that work
 * in memory. A Recorder acts as the sink and keeps each write apart, a FakeClock gives the time
 * for the stamps, and a PieceInput hands the reader its bytes in chosen portions. The functions
 * these two helpers give out capture the helper's address, so each helper is declared before the
 * console or reader that uses it and must stay in place while that one works.
 */
#include "app/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "testing/fake_clock.h"

namespace app {
namespace {

TEST(ConsoleTest, ClockText) {
  struct Case {
    int hour, minute;
    const char* want;
  };
  // The cases sit on the edges of the 12-hour clock: midnight and noon, the minute before each,
  // and the first hour after noon. Minutes 5 and 7 check the leading zero.
  for (const Case& c :
       {Case{21, 5, "9:05 pm"}, Case{0, 30, "12:30 am"}, Case{0, 0, "12:00 am"},
        Case{12, 0, "12:00 pm"}, Case{11, 59, "11:59 am"}, Case{13, 0, "1:00 pm"},
        Case{23, 59, "11:59 pm"}, Case{9, 7, "9:07 am"}, Case{10, 10, "10:10 am"}}) {
    SCOPED_TRACE(c.want);
    text::Civil t{2025, 3, 1, c.hour, c.minute, 42, 0};
    EXPECT_EQ(clockText(t), c.want);
  }
}

TEST(ConsoleTest, FillMessage) {
  platform::Error error("Get \"https://x/api/now-playing\": timed out");
  EXPECT_EQ(fillMessage("Now playing: %s · %s", {"Title", std::string("Artist")}),
            "Now playing: Title · Artist");
  EXPECT_EQ(fillMessage("Can't reach boothline (%v). Trying again in 15 seconds…", {error}),
            "Can't reach boothline (Get \"https://x/api/now-playing\": timed out). Trying again "
            "in 15 seconds…");
  EXPECT_EQ(fillMessage("%d requests played", {3}), "3 requests played");
  // The number does not fit in 32 bits, so a narrowing conversion on the way to text would show.
  EXPECT_EQ(fillMessage("%d", {int64_t{-9000000000}}), "-9000000000");
  EXPECT_EQ(fillMessage("100%% of %s", {"it"}), "100% of it");
  EXPECT_EQ(fillMessage("%s and %s", {"one"}), "one and %s");
  // The argument holds placeholders of its own; they stay as written because only the format is
  // scanned, not the text put into it.
  EXPECT_EQ(fillMessage("arguments are not formats: %s", {"%s %v"}),
            "arguments are not formats: %s %v");
  // A percent sign in last place has no letter after it to look at, so it is copied like other
  // characters.
  EXPECT_EQ(fillMessage("ends with %", {}), "ends with %");
}

// Records every write, so that a test sees both the bytes and that each line went out whole.
struct Recorder {
  std::vector<std::string> writes;
  Console::Sink sink() {
    return [this](std::string_view s) { writes.emplace_back(s); };
  }
  std::string all() const {
    std::string out;
    for (const auto& w : writes) out += w;
    return out;
  }
};

TEST(ConsoleTest, SayWritesOneTimeStampedLine) {
  platform::FakeClock clock(text::Time::fromUnix(1740859530));  // 2025-03-01T20:05:30Z
  clock.fakeZone().setOffset(3600);  // the stamps show the clock's local time, 21:05:30
  Recorder out;
  Console console(clock, out.sink());
  console.say("Now playing: %s · %s", "Café", "Élodie");
  // Three hours on from 21:05:30 local time is 00:05:30 the next day, hence the "12:05 am" stamp
  // on the second line.
  clock.Advance(std::chrono::hours(3));
  console.sayText("Stopped.");
  console.print("");
  console.print("That key didn't work.");
  EXPECT_EQ(out.writes,
            (std::vector<std::string>{"[9:05 pm] Now playing: Café · Élodie\n",
                                      "[12:05 am] Stopped.\n", "\n", "That key didn't work.\n"}));
}

// Titles, names, paths and error causes come from outside: none of their control characters
// reaches the terminal, while the program's own format is written as it stands.
TEST(ConsoleTest, OutsideTextNeverDrivesTheTerminal) {
  platform::FakeClock clock(
      platform::FakeTimeZone().FromLocal(text::Civil{2025, 3, 1, 21, 5, 30, 0}));
  Recorder out;
  Console console(clock, out.sink());
  // U+FFFD in UTF-8, the mark expected in place of a control character.
  const std::string F = "\xEF\xBF\xBD";
  // The second argument is split into two literals because a hex escape takes in every hex digit
  // that follows: unsplit, the 2 would become part of \x9B. The bytes C2 9B are the UTF-8 form of
  // the control character U+009B and give one mark, while the tab turns into a space.
  console.say("Now playing: %s \xC2\xB7 %s", "Hit\x1B]0;x\x07",
              "A\xC2\x9B"
              "2J\tB");
  // The carriage return and line feed together become one space, so a name cannot start a console
  // line of its own.
  console.say("Connected to %s. Your page: %s", "DJ\r\nAnn\x7F", "https://b/\x1B[2J");
  console.say("Couldn't send (%v). Will try again.",
              platform::Error("boothline said 503 \x1B[31mDown"));
  // Here 9B stands alone, which is not valid UTF-8, and it still comes out as one mark. The
  // literal is split because c is a hex digit.
  console.say("Reading VirtualDJ's history in %s",
              "/home/a\nb\x9B"
              "c");
  EXPECT_EQ(out.writes,
            (std::vector<std::string>{
                "[9:05 pm] Now playing: Hit" + F + "]0;x" + F + " \xC2\xB7 A" + F + "2J B\n",
                "[9:05 pm] Connected to DJ Ann" + F + ". Your page: https://b/" + F + "[2J\n",
                "[9:05 pm] Couldn't send (boothline said 503 " + F + "[31mDown). Will try again.\n",
                "[9:05 pm] Reading VirtualDJ's history in /home/a b" + F + "c\n"}));
}

// Delivers the pieces one read at a time (a piece longer than the buffer over several reads)
// and records the buffer sizes it was offered.
struct PieceInput {
  std::deque<std::string> pieces;
  std::vector<std::size_t> offered;
  InputReader::ReadBytes readBytes() {
    return [this](char* buffer, std::size_t size) -> std::size_t {
      offered.push_back(size);
      // Returning 0 tells the reader that the input has ended, so an empty string among the pieces
      // would end it early.
      if (pieces.empty()) return 0;
      std::string& front = pieces.front();
      std::size_t n = std::min(size, front.size());
      std::memcpy(buffer, front.data(), n);
      // What did not fit stays at the front for the next read; the piece is removed only once it
      // is used up.
      front.erase(0, n);
      if (front.empty()) pieces.pop_front();
      return n;
    };
  }
};

std::vector<std::string> readAll(InputReader& reader) {
  std::vector<std::string> lines;
  while (auto line = reader.ReadLine()) lines.push_back(*line);
  return lines;
}

TEST(ConsoleTest, InputReaderSplitsLinesAcrossReads) {
  // With "next\n" after it this makes 10006 bytes, delivered as 4096, 4096 and 1814. The first
  // read fills the kept line, the second adds nothing, and the third holds the last 1808 k's, the
  // line feed and the whole next line.
  const std::string longLine = std::string(10000, 'k') + "\n";
  struct Case {
    const char* name;
    std::deque<std::string> pieces;
    std::vector<std::string> want;
  };
  // Two cases sit at the limit of 4096 bytes. 3000 a's leave room for 1096 of the 3000 b's, and
  // the line feed is cut off with the rest. 4095 x's and a line feed fit exactly, so that line
  // keeps its line feed and "y\n" waits for the next read.
  const std::vector<Case> cases = {
      {"no input", {}, {}},
      {"one line", {"key\n"}, {"key\n"}},
      {"no line feed at the end", {"key"}, {"key"}},
      {"an empty line", {"\n"}, {"\n"}},
      {"two lines in one read", {"a\r\nb\n"}, {"a\r\n", "b\n"}},
      {"a line over several reads", {"ab", "c", "d\ne", "f\n"}, {"abcd\n", "ef\n"}},
      {"a line longer than the buffer: read to its end, its first 4096 bytes kept",
       {longLine + "next\n"},
       {std::string(4096, 'k'), "next\n"}},
      {"a long line over several reads",
       {std::string(3000, 'a'), std::string(3000, 'b') + "\nc\n"},
       {std::string(3000, 'a') + std::string(1096, 'b'), "c\n"}},
      {"a line ending exactly at the buffer",
       {std::string(4095, 'x') + "\n" + "y\n"},
       {std::string(4095, 'x') + "\n", "y\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pieces are copied, since reading uses them up and the cases are const.
    PieceInput input{c.pieces, {}};
    InputReader reader(input.readBytes());
    EXPECT_EQ(readAll(reader), c.want);
    EXPECT_FALSE(reader.ReadLine()) << "the end of input stays the end";
    // The reader refills only when its buffer is used up, and from the start, so each read is
    // offered the full size.
    for (std::size_t size : input.offered) EXPECT_EQ(size, 4096u);
  }
}

// Piped input: nothing is hidden, so no line end follows an answer.
TEST(ConsoleTest, AskWritesThePromptAndTrimsTheAnswer) {
  platform::FakeClock clock;
  Recorder out;
  Console console(clock, out.sink());
  // Each piece ends one answer. The 5000 k's are cut to 4096 before trimming, and "last" has no
  // line feed, so it is returned only when the following read gives 0 bytes.
  PieceInput input{{"  key-1 \r\n", "\n", "   \t\n",
                    "\xC2\xA0\xE2\x80\x83key-2\xE3\x80\x80\n",  // NBSP, EM SPACE, IDEOGRAPHIC SPACE
                    std::string(5000, 'k') + "\n", "last"},
                   {}};
  InputReader reader(input.readBytes());
  EXPECT_EQ(console.ask(reader, "Key: "), "key-1");
  EXPECT_EQ(console.ask(reader, "Key: "), "") << "an empty line is an empty answer";
  EXPECT_EQ(console.ask(reader, "Key: "), "");
  EXPECT_EQ(console.ask(reader, "Key: "), "key-2");
  EXPECT_EQ(console.ask(reader, "Key: "), std::string(4096, 'k')) << "the longest line kept";
  EXPECT_EQ(console.ask(reader, "Key: "), "last") << "the end of input ends the last answer";
  EXPECT_EQ(console.ask(reader, "Key: "), std::nullopt) << "then nothing more can come";
  // Seven prompts for seven calls, the one without an answer included, and no other write between
  // them.
  EXPECT_EQ(out.writes, std::vector<std::string>(7, "Key: "));
}

TEST(ConsoleTest, AskAtTheEndOfInputAfterBlanks) {
  platform::FakeClock clock;
  Recorder out;
  Console console(clock, out.sink());
  // Two blanks without a line feed still count as bytes read, so the first call gives a line that
  // trims to nothing, not the end of input.
  PieceInput input{{"  "}, {}};
  InputReader reader(input.readBytes());
  EXPECT_EQ(console.ask(reader, "? "), "") << "blanks were read: an empty answer";
  EXPECT_EQ(console.ask(reader, "? "), std::nullopt);
}

}  // namespace
}  // namespace app
