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
  std::string want;  // the titles handed out, each followed by ";", in brackets when handled
  bool settled;
};

// Writes the playlist in place and cuts it to its length.
void put(const std::string& path, const std::string& text) {
  {
    std::fstream f(std::filesystem::path(path), std::ios::in | std::ios::out | std::ios::binary);
    f << text;
  }
  std::filesystem::resize_file(std::filesystem::path(path), text.size());
}

// What the handled mark covers, and how the reading hands out what it reads.
TEST(PlaylistCursorTest, TheHandledMark) {
  const std::string two = line("A") + line("B");
  const struct {
    const char* name;
    std::string atMark;  // what the playlist holds when it is marked as handled
    std::vector<Read> reads;
  } cases[] = {
      {"appended after the mark: not handled",
       two,
       {{two, false, "(A);(B);", true}, {two + line("C"), false, "C;", true}}},
      {"a line half-written at the mark is not handled once its line end comes",
       two + "#EXTVDJ:<title>C</ti",
       {{two + "#EXTVDJ:<title>C</ti", false, "(A);(B);", false},
        {two + line("C"), false, "C;", true}}},
      {"a line half-written at the mark that only stays quiet is handled",
       two + "#EXTVDJ:<title>C</title>",
       {{two + "#EXTVDJ:<title>C</title>", true, "(A);(B);(C);", true},
        {two + line("C") + line("D"), false, "D;", true}}},
      {"rewritten before the reading reached the mark: all handled until quiet",
       two,
       {{line("X") + line("Y") + line("Z"), false, "(X);(Y);(Z);", false},
        {line("X") + line("Y") + line("Z"), true, "", true},
        {line("X") + line("Y") + line("Z") + line("W"), false, "W;", true}}},
      {"shorter than the mark: the same",
       two,
       {{line("X"), false, "(X);", false},
        {line("X"), true, "", true},
        {line("X") + line("Y"), false, "Y;", true}}},
      {"rewritten after the reading: read again from the start",
       "",
       {{two, false, "A;B;", true},
        {line("A") + line("X") + line("B"), false, "A;X;B;", true},
        {line("A"), false, "A;", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    const std::string path = folder.at("2025-03-01.m3u");
    std::ofstream(std::filesystem::path(path), std::ios::binary) << c.atMark;
    PlaylistCursor cursor(platform::systemEnv(), path, text::Time{});
    cursor.MarkHandled(0);
    for (const Read& s : c.reads) {
      SCOPED_TRACE(s.text);
      put(path, s.text);
      size_t budget = 1000;
      std::string titles;
      const std::optional<PlaylistCursor::Step> got =
          cursor.ReadOn(text::Time{}, s.quiet, budget, [&](const Entry& e) {
            titles += e.handled ? "(" + e.track.Title + ");" : e.track.Title + ";";
          });
      ASSERT_TRUE(got);
      EXPECT_EQ(titles, s.want);
      EXPECT_EQ(got->settled, s.settled);
    }
  }
}

// An entry's anchor and repeat count, the same however the playlist is read: whole, or line by
// line as it grows, with a last line read before its line end.
TEST(PlaylistCursorTest, WhatTellsAPlayApart) {
  const auto at = [](const std::string& title, int64_t time) {
    return "#EXTVDJ:<lastplaytime>" + std::to_string(time) + "</lastplaytime><title>" + title +
           "</title>\n";
  };
  const std::vector<std::string> lines = {
      line("A"), line("A"),     at("B", 1000), line("A"), at("B", 1000),
      line("A"), at("C", 2000), line("A"),     line("B"), "#EXTINF:1,A\nD:\\A.mp3\n",
  };
  const std::string want =
      "A@day#0;A@day#1;B@1000#0;A@1000#0;B@1000#1;A@1000#1;C@2000#0;A@2000#0;B@2000#0;A@2000#1;";
  const text::Time day = text::Time::fromUnix(1740787200);
  const auto describe = [&](const Entry& e) {
    const std::string anchor = e.anchor == day ? "day" : std::to_string(e.anchor.sec);
    return e.track.Title + "@" + anchor + "#" + std::to_string(e.repeat) + ";";
  };
  for (const bool growing : {false, true}) {
    SCOPED_TRACE(growing ? "line by line" : "whole");
    TestFolder folder;
    const std::string path = folder.at("2025-03-01.m3u");
    std::ofstream(std::filesystem::path(path), std::ios::binary) << "";
    PlaylistCursor cursor(platform::systemEnv(), path, day);
    std::string text, got;
    for (size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      if (!growing && i + 1 < lines.size()) continue;
      // The line first without its line end, read once the playlist is quiet.
      for (const std::string& now : {text.substr(0, text.size() - 1), text}) {
        put(path, now);
        size_t budget = 1000;
        ASSERT_TRUE(cursor.ReadOn(day, true, budget, [&](const Entry& e) { got += describe(e); }));
      }
    }
    EXPECT_EQ(got, want);
  }
}

// A playlist that cannot be opened gives nothing and leaves the cursor where it stood.
TEST(PlaylistCursorTest, AMissingFileReadsAsNothing) {
  TestFolder folder;
  PlaylistCursor cursor(platform::systemEnv(), folder.at("absent.m3u"), text::Time{});
  size_t budget = 1000;
  EXPECT_FALSE(cursor.ReadOn(text::Time{}, true, budget, [](const Entry&) {}));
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
