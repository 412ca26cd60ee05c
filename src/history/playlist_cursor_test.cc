#include "history/playlist_cursor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/test_folder.h"
#include "platform/env.h"

namespace history {
namespace {

std::string line(const std::string& title) { return "#EXTVDJ:<title>" + title + "</title>\n"; }

// One step on a playlist: what it holds now (written in place, as VirtualDJ writes it), then
// a read, and what that read must give.
struct Read {
  std::string text;
  bool quiet;
  std::string want;  // the titles handed out, each followed by ";"
  size_t dealtWith;
  bool settled;
};

// What the handled mark counts, and how it turns into entries dealt with as the reading
// reaches it.
TEST(PlaylistCursorTest, TheHandledMark) {
  const std::string two = line("A") + line("B");
  const struct {
    const char* name;
    std::string atMark;  // what the playlist holds when it is marked as handled
    std::vector<Read> reads;
  } cases[] = {
      {"appended after the mark: new",
       two,
       {{two, false, "", 2, true}, {two + line("C"), false, "C;", 3, true}}},
      {"a line half-written at the mark is new once its line end comes",
       two + "#EXTVDJ:<title>C</ti",
       {{two + "#EXTVDJ:<title>C</ti", false, "", 2, false},
        {two + line("C"), false, "C;", 3, true}}},
      {"a line half-written at the mark that only stays quiet is handled",
       two + "#EXTVDJ:<title>C</title>",
       {{two + "#EXTVDJ:<title>C</title>", true, "", 3, true},
        {two + line("C") + line("D"), false, "D;", 4, true}}},
      {"rewritten before the reading reached the mark: nothing until quiet, then all handled",
       two,
       {{line("X") + line("Y") + line("Z"), false, "", 3, false},
        {line("X") + line("Y") + line("Z"), true, "", 3, true},
        {line("X") + line("Y") + line("Z") + line("W"), false, "W;", 4, true}}},
      {"shorter than the mark: the same",
       two,
       {{line("X"), false, "", 1, false},
        {line("X"), true, "", 1, true},
        {line("X") + line("Y"), false, "Y;", 2, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    const std::string path = folder.at("2025-03-01.m3u");
    std::ofstream(std::filesystem::path(path), std::ios::binary) << c.atMark;
    PlaylistCursor cursor(platform::systemEnv(), path);
    cursor.MarkHandled(0);
    for (const Read& s : c.reads) {
      SCOPED_TRACE(s.text);
      {
        std::fstream f(std::filesystem::path(path),
                       std::ios::in | std::ios::out | std::ios::binary);
        f << s.text;
      }
      std::filesystem::resize_file(std::filesystem::path(path), s.text.size());
      size_t budget = 1000;
      const std::optional<PlaylistCursor::Step> got = cursor.ReadOn(text::Time{}, s.quiet, budget);
      ASSERT_TRUE(got);
      std::string titles;
      for (const music::Track& t : got->entries) titles += t.Title + ";";
      EXPECT_EQ(titles, s.want);
      EXPECT_EQ(cursor.dealtWith(), s.dealtWith);
      EXPECT_EQ(got->settled, s.settled);
    }
  }
}

// A playlist that cannot be opened gives nothing and leaves the cursor where it stood.
TEST(PlaylistCursorTest, AMissingFileReadsAsNothing) {
  TestFolder folder;
  PlaylistCursor cursor(platform::systemEnv(), folder.at("absent.m3u"));
  size_t budget = 1000;
  EXPECT_FALSE(cursor.ReadOn(text::Time{}, true, budget));
  EXPECT_FALSE(cursor.begun());
  EXPECT_EQ(budget, 1000u);
}

TEST(WholeCharacters, Table) {
  const struct {
    std::string text, want;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"Caf\xC3", "Caf"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"a\xE2\x82", "a"},
      {"a\xE2", "a"},
      {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
      {"a\xF0\x9F\x8E", "a"},
      {"\xC3", ""},
      // Not the start of a longer sequence: left as it is (a line in the old code page).
      {"Caf\xE9!", "Caf\xE9!"},
      {"a\x80", "a\x80"},
      {"a\xC0", "a\xC0"},
      {"a\xFF", "a\xFF"},
      {"a\xC3\xA9\xA9", "a\xC3\xA9\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(std::string(wholeCharacters(c.text)), c.want);
  }
}

}  // namespace
}  // namespace history
