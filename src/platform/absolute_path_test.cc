/*
 * Checks the path rules for both separators on whatever platform runs the tests, then the choice
 * between a named folder and its fallback, counting how often the fallback is asked.
 */
#include "platform/absolute_path.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(AbsolutePathTest, OnlyAPathThatNeedsNoWorkingFolderIsAbsolute) {
  // Near misses stand beside the accepted forms: "C:" is too short, "C:Users" lacks the separator
  // in third place, and "1:\x" has no drive letter.
  const struct {
    char separator;
    const char* path;
    bool absolute;
  } cases[] = {
      {'/', "/home/dj", true},
      {'/', "/", true},
      {'/', "", false},
      {'/', "home/dj", false},
      {'/', "./boothline", false},
      {'/', "~/boothline", false},
      {'/', "C:\\Users\\dj", false},
      {'\\', "C:\\Users\\dj", true},
      {'\\', "c:/Users/dj", true},
      {'\\', "\\\\server\\share\\dj", true},
      {'\\', "//server/share", true},
      {'\\', "\\\\?\\C:\\Users", true},
      {'\\', "C:", false},
      {'\\', "C:Users", false},
      {'\\', "\\Users\\dj", false},
      {'\\', "/home/dj", false},
      {'\\', "Users\\dj", false},
      {'\\', "1:\\x", false},
      {'\\', "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.separator) + " " + c.path);
    EXPECT_EQ(isAbsolutePath(c.separator, c.path), c.absolute);
  }
#ifdef _WIN32
  // The form without a separator follows the platform of the build, so what it accepts differs
  // between the two branches.
  EXPECT_TRUE(isAbsolutePath("C:\\x"));
  EXPECT_FALSE(isAbsolutePath("/x"));
#else
  EXPECT_TRUE(isAbsolutePath("/x"));
  EXPECT_FALSE(isAbsolutePath("C:\\x"));
#endif
}

TEST(AbsolutePathTest, AFolderNamedRelativeOrNotAtAllGivesWayToTheFallback) {
#ifdef _WIN32
  const std::string named = "C:\\Users\\dj", other = "D:\\Profiles\\dj";
#else
  const std::string named = "/home/dj", other = "/var/lib/dj";
#endif
  int asked = 0;
  // Makes a fallback that counts its calls in `asked`. The answer is captured by copy because the
  // parameter is gone once the inner lambda runs.
  const auto fallback = [&](std::string answer) {
    return [&asked, answer] {
      ++asked;
      return answer;
    };
  };
  EXPECT_EQ(absoluteFolder(named, fallback(other)), named);
  EXPECT_EQ(asked, 0) << "the fallback is asked only when needed";
  EXPECT_EQ(absoluteFolder("", fallback(other)), other);
  EXPECT_EQ(absoluteFolder("dj", fallback(other)), other);
  EXPECT_EQ(absoluteFolder("dj", fallback("")), "");
  EXPECT_EQ(absoluteFolder("", fallback("relative")), "");
  // Four of the five calls needed the fallback, each asking it once.
  EXPECT_EQ(asked, 4);
}

}  // namespace
}  // namespace platform
