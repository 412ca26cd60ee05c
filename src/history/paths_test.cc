/*
 * Checks cleaning, joining and parent lookup against literal results, with the separator passed in
 * so that both sets of rules are tested on whichever platform runs them. One joinPath check goes
 * through the platform's separator instead. volumeLength is exercised only through the functions
 * that call it.
 */
#include "history/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"

namespace history {
namespace {

// One input with its expected result under each separator.
struct Case {
  const char* in;
  const char* windows;
  const char* posix;
};

TEST(CleanPath, Table) {
  // With '/' a backslash is an ordinary character and there is no volume: "C:\..\x" is a single
  // element and stays whole, while "//server/share" loses a slash because repeated separators
  // merge.
  const Case cases[] = {
      {"", ".", "."},
      {".", ".", "."},
      {"a/./b//c/", "a\\b\\c", "a/b/c"},
      {"a\\.\\b\\\\c\\", "a\\b\\c", "a\\.\\b\\\\c\\"},
      {"/a/../../b", "\\b", "/b"},
      {"../a/../../b", "..\\..\\b", "../../b"},
      {"a/..", ".", "."},
      {"C:", "C:.", "C:"},
      {"C:\\", "C:\\", "C:\\"},
      {"C:/Users//dj/./Music/..", "C:\\Users\\dj", "C:/Users/dj"},
      {"C:\\..\\x", "C:\\x", "C:\\..\\x"},
      {"D:\\Apps\\Local\\VirtualDJ", "D:\\Apps\\Local\\VirtualDJ", "D:\\Apps\\Local\\VirtualDJ"},
      {"\\\\server\\share", "\\\\server\\share", "\\\\server\\share"},
      {"//server/share/a/../b/", "\\\\server\\share\\b", "/server/share/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(cleanPath('\\', c.in), c.windows);
    EXPECT_EQ(cleanPath('/', c.in), c.posix);
  }
}

TEST(JoinPath, SkipsEmptyPartsAndNormalises) {
  EXPECT_EQ(joinPath('\\', {"C:\\Users\\dj\\", "Documents", "VirtualDJ"}),
            "C:\\Users\\dj\\Documents\\VirtualDJ");
  // A skipped first part must leave no separator behind, or the relative result would become
  // rooted.
  EXPECT_EQ(joinPath('\\', {"", "AppData", "Local"}), "AppData\\Local");
  EXPECT_EQ(joinPath('\\', {"", ""}), "");
  EXPECT_EQ(joinPath('\\', {"D:/VDJ/History/", "2024-05-01.m3u"}),
            "D:\\VDJ\\History\\2024-05-01.m3u");
  EXPECT_EQ(joinPath('/', {"/home/dj/", "Documents", "", "VirtualDJ"}),
            "/home/dj/Documents/VirtualDJ");
  EXPECT_EQ(joinPath('/', {"", "AppData", "Local"}), "AppData/Local");
  EXPECT_EQ(joinPath({"a", "b"}), std::string("a") + platform::pathSeparator() + "b");
}

TEST(ParentFolder, Table) {
  // With '\\', "C:History" has no separator after the drive, so its parent is "C:.", while
  // "C:\History" gives the root "C:\".
  const Case cases[] = {
      {"D:\\VDJ\\History", "D:\\VDJ", "."},
      {"D:\\VDJ\\History\\", "D:\\VDJ\\History", "."},
      {"D:/VDJ/History", "D:\\VDJ", "D:/VDJ"},
      {"History", ".", "."},
      {"", ".", "."},
      {"C:History", "C:.", "."},
      {"C:\\History", "C:\\", "."},
      {"\\\\server\\share\\History", "\\\\server\\share\\", "."},
      {"\\\\server\\share", "\\\\server\\share", "."},
      {"/home/dj/VirtualDJ/History", "\\home\\dj\\VirtualDJ", "/home/dj/VirtualDJ"},
      {"/History", "\\", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(parentFolder('\\', c.in), c.windows);
    EXPECT_EQ(parentFolder('/', c.in), c.posix);
  }
}

}  // namespace
}  // namespace history
