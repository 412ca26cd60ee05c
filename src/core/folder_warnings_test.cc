#include "core/folder_warnings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace core {
namespace {

const text::Time kStart = text::Time::fromUnix(5000);

text::Time at(int seconds) { return kStart + std::chrono::seconds(seconds); }

using Lines = std::vector<std::string>;

TEST(FolderWarningsTest, WhyNoHistoryFolderCanBeRead) {
  const std::string given = "D:\\VDJ\\History";
  const std::string missing =
      "Can't find the folder given with -history: D:\\VDJ\\History. Check the name, or leave "
      "-history out and I'll look in VirtualDJ's usual places.";
  const struct {
    const char* name;
    std::string given;
    FolderTrouble trouble;
    std::string said;
  } cases[] = {
      {"none", given, FolderTrouble::None, ""},
      {"missing", given, FolderTrouble::Missing, missing},
      {"a file", given, FolderTrouble::NotAFolder,
       "The -history option names a file, not a folder: D:\\VDJ\\History. Give it VirtualDJ's "
       "History folder."},
      // What Windows hands over for -history "D:\VDJ\History\" -port 80.
      {"a quote mark", given + "\" -port 80", FolderTrouble::Missing,
       "The folder given with -history holds a quote mark: D:\\VDJ\\History\" -port 80. Leave "
       "out the backslash before the closing quote: -history \"C:\\VirtualDJ\\History\", not "
       "-history \"C:\\VirtualDJ\\History\\\"."},
      {"a quote mark in a file's name", "D:\\a\"b.m3u", FolderTrouble::NotAFolder,
       "The -history option names a file, not a folder: D:\\a\"b.m3u. Give it VirtualDJ's "
       "History folder."},
      // The folder is the DJ's text: shown within its one line.
      {"a line feed and an escape", "D:\\VDJ\n\x1B[2J", FolderTrouble::Missing,
       "Can't find the folder given with -history: D:\\VDJ \xEF\xBF\xBD[2J. Check the name, or "
       "leave -history out and I'll look in VirtualDJ's usual places."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FolderWarnings(c.given).givenLine(c.trouble), c.said);
  }

  // None found: whether VirtualDJ is installed is asked until Network Control has answered.
  const FolderWarnings warnings("");
  EXPECT_EQ(warnings.notFoundLine(false),
            "Can't find VirtualDJ's History folder yet. Is VirtualDJ installed on this computer? "
            "If it is, start me with -history and the path of VirtualDJ's History folder.");
  EXPECT_EQ(warnings.notFoundLine(true),
            "Can't find VirtualDJ's History folder yet. Start me with -history and the path of "
            "VirtualDJ's History folder.");
}

// The trouble is said once a minute, whatever it says: another trouble within the minute waits
// as well.
TEST(FolderWarningsTest, TheTroubleIsSaidOnceAMinute) {
  const struct {
    int at;
    const char* trouble;
    Lines said;
  } checks[] = {
      {0, "A", {"A"}}, {3, "A", {}},   {60, "B", {}},  {61, "B", {"B"}},
      {90, "", {}},    {100, "A", {}}, {121, "A", {}}, {122, "A", {"A"}},
  };
  FolderWarnings warnings("");
  for (const auto& c : checks) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(warnings.CheckLines(c.trouble, "E:\\History", at(c.at)), c.said);
  }
}

// The -history folder is looked into once, and the History folder found inside it is said once,
// at the first check that can read it.
TEST(FolderWarningsTest, TheFolderInsideTheOneGivenIsLookedIntoAndSaidOnce) {
  EXPECT_FALSE(FolderWarnings("").LookInside());
  FolderWarnings warnings("D:\\VirtualDJ");
  ASSERT_TRUE(warnings.LookInside());
  EXPECT_FALSE(warnings.LookInside());
  warnings.FollowsInside();
  EXPECT_EQ(warnings.CheckLines("trouble", "D:\\VirtualDJ\\History", at(0)), Lines{"trouble"});
  EXPECT_EQ(warnings.CheckLines("", "D:\\VirtualDJ\\History", at(3)),
            Lines{"Reading the History folder inside D:\\VirtualDJ."});
  EXPECT_EQ(warnings.CheckLines("", "D:\\VirtualDJ\\History", at(6)), Lines{});
}

// A folder found in VirtualDJ's places, checked at `at` seconds: whether it is `there`, whether
// it is then looked for elsewhere, what that finds (empty: nothing, or the same folder), and
// what the check says.
struct Check {
  int at;
  bool there;
  bool looks;
  std::string found;
  Lines said;
};

std::string goneLine(const std::string& folder) {
  return "VirtualDJ's History folder is gone: " + folder +
         ". I'll read it again once it's back, or once VirtualDJ keeps its history elsewhere.";
}

TEST(FolderWarningsTest, AFolderFoundIsLookedForAgainAfterAMinuteGone) {
  const std::string first = "C:\\Users\\dj\\Documents\\VirtualDJ\\History";
  const std::string moved = "E:\\VirtualDJ\\History";
  const std::string gone = goneLine(first);
  const std::string movedLine =
      "VirtualDJ's History folder moved: reading VirtualDJ's history in " + moved;
  const struct {
    const char* name;
    std::vector<Check> checks;
  } cases[] = {
      {"back within the minute",
       {{0, true, false, "", {}},
        {3, false, false, "", {}},
        {62, false, false, "", {}},
        {65, true, false, "", {}},
        {68, false, false, "", {}},
        {127, false, false, "", {}}}},
      {"gone, found nowhere else: said once, and again after it was back",
       {{0, false, false, "", {}},
        {59, false, false, "", {}},
        {60, false, true, "", {gone}},
        {63, false, true, first, {}},  // the same folder is no other
        {66, false, true, "", {}},
        {69, true, false, "", {}},
        {72, false, false, "", {}},
        {132, false, true, "", {gone}}}},
      {"moved",
       {{0, false, false, "", {}},
        {60, false, true, moved, {movedLine}},
        {63, true, false, "", {}}}},
      // Said gone, then found elsewhere: the move is said.
      {"gone, then moved",
       {{0, false, false, "", {}},
        {60, false, true, "", {gone}},
        {63, false, true, moved, {movedLine}},
        {66, false, false, "", {}},
        {126, false, true, "", {goneLine(moved)}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FolderWarnings warnings("");
    std::string followed = first;
    for (const Check& check : c.checks) {
      SCOPED_TRACE(check.at);
      const bool looks = warnings.GoneLong(check.there, at(check.at));
      EXPECT_EQ(looks, check.looks);
      if (looks) {
        const bool another = !check.found.empty() && check.found != followed;
        if (another) followed = check.found;
        warnings.LookedElsewhere(another);
      }
      EXPECT_EQ(warnings.CheckLines("", followed, at(check.at)), check.said);
    }
  }
}

}  // namespace
}  // namespace core
