#include "app/history_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/console_lines_test_support.h"
#include "history/test_folder.h"
#include "platform/env.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using history::TestFolder;

class HistoryFolderTest : public ::testing::Test {
 protected:
  HistoryFolderTest() : console_(clock_, [this](std::string_view s) { out_ += s; }) {
    // A private home: no VirtualDJ anywhere.
    env_.home = home_.path();
    env_.config = home_.path();
    env_.variables["LOCALAPPDATA"] = home_.path();
  }

  HistoryFolder& folder(const std::string& given = "") {
    if (!folder_) folder_ = std::make_unique<HistoryFolder>(given, watcher_, env_, console_);
    return *folder_;
  }

  // Checks 3 seconds after the last check.
  bool check() {
    clock_.Advance(3s);
    return folder().Check(networkAnswered_);
  }

  // The console lines since the last call, without their time stamps.
  std::vector<std::string> lines() { return takeConsoleLines(out_); }

  platform::FakeClock clock_;
  testing_support::FakeEnv env_{clock_};
  std::string out_;
  Console console_;
  TestFolder home_;
  history::HistoryWatcher watcher_{env_};
  std::unique_ptr<HistoryFolder> folder_;
  bool networkAnswered_ = false;
};

// The warning is said once a minute on the steady clock, even when the time of day goes back,
// and stops asking whether VirtualDJ is installed once Network Control has answered.
TEST_F(HistoryFolderTest, WithoutAFolderTheWarningComesOnceAMinute) {
  const std::string notInstalled =
      "Can't find VirtualDJ's History folder yet. Is VirtualDJ installed on this computer? If it "
      "is, start me with -history and the path of VirtualDJ's History folder.";
  const std::string notFound =
      "Can't find VirtualDJ's History folder yet. Start me with -history and the path of "
      "VirtualDJ's History folder.";
  EXPECT_FALSE(check());
  EXPECT_EQ(lines(), std::vector<std::string>{notInstalled});
  clock_.SetTimeOfDay(clock_.Now() + std::chrono::hours(-1));
  networkAnswered_ = true;
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(check());  // 60 s: not more than a minute
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(check());
  EXPECT_EQ(lines(), std::vector<std::string>{notFound});
  EXPECT_EQ(folder().Find(networkAnswered_), notFound);  // asking without saying
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(watcher_.folder().empty());
  EXPECT_TRUE(watcher_.Begun());  // a folder that appears later is read from its start
}

// -history naming VirtualDJ's own folder: once it is there, the History folder inside is
// followed and said once; the folder given is not looked into again.
TEST_F(HistoryFolderTest, TheFolderInsideTheOneGivenIsFollowedOnceItIsThere) {
  const std::string given = home_.at("VirtualDJ");
  const std::string inside = home_.at("VirtualDJ/History");
  folder(given);
  EXPECT_FALSE(check());
  EXPECT_EQ(lines(),
            std::vector<std::string>{"Can't find the folder given with -history: " + given +
                                     ". Check the name, or leave -history out and I'll "
                                     "look in VirtualDJ's usual places."});
  ASSERT_EQ(env_.MakeFolders(inside, 0700).message(), "");
  EXPECT_TRUE(check());
  EXPECT_EQ(lines(), std::vector<std::string>{"Reading the History folder inside " + given + "."});
  EXPECT_EQ(watcher_.folder(), inside);
  EXPECT_TRUE(check());
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(watcher_.folder(), inside);
}

// The folder found moves (VirtualDJ's drive back under another letter, its home recorded anew):
// after a minute gone, VirtualDJ's History folder is looked for again, the registry's home first,
// and the one found is followed and said once. Gone with nothing found elsewhere, that is said
// once; back in its place within the minute, nothing is said.
TEST_F(HistoryFolderTest, AFolderFoundThatMovesIsFoundAgain) {
  const std::string first = home_.at("Documents/VirtualDJ/History");
  const std::string moved = home_.at("Drive E/VirtualDJ/History");
  const std::string away = home_.at("away");
  ASSERT_EQ(env_.MakeFolders(first, 0700).message(), "");
  EXPECT_TRUE(check());
  EXPECT_EQ(watcher_.folder(), first);

  // Deleted and made again within the minute.
  std::filesystem::rename(std::filesystem::path(first), std::filesystem::path(away));
  for (int i = 0; i < 19; ++i) EXPECT_TRUE(check());
  std::filesystem::rename(std::filesystem::path(away), std::filesystem::path(first));
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(check());
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(watcher_.folder(), first);

  // Gone, and found nowhere else.
  std::filesystem::rename(std::filesystem::path(first), std::filesystem::path(away));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(check());  // the first check sees it gone: 57 s
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(check());
  const std::vector<std::string> gone{
      "VirtualDJ's History folder is gone: " + first +
      ". I'll read it again once it's back, or once VirtualDJ keeps its history elsewhere."};
  EXPECT_EQ(lines(), gone);
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(check());
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(watcher_.folder(), first);

  // VirtualDJ's home recorded elsewhere, beside another candidate that wins without it.
  ASSERT_EQ(env_.MakeFolders(moved, 0700).message(), "");
  ASSERT_EQ(env_.MakeFolders(home_.at("VirtualDJ/History"), 0700).message(), "");
  env_.registry[{"Software\\VirtualDJ", "HomeFolder"}] = home_.at("Drive E/VirtualDJ");
  EXPECT_TRUE(check());
  EXPECT_EQ(lines(), std::vector<std::string>{"VirtualDJ's History folder moved: reading "
                                              "VirtualDJ's history in " +
                                              moved});
  EXPECT_EQ(watcher_.folder(), moved);
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(check());
  EXPECT_TRUE(lines().empty());

  // Gone from there too: the next of VirtualDJ's places that holds one, a minute after.
  std::filesystem::remove_all(std::filesystem::path(home_.at("Drive E")));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(check());
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(check());
  EXPECT_EQ(lines(), std::vector<std::string>{"VirtualDJ's History folder moved: reading "
                                              "VirtualDJ's history in " +
                                              home_.at("VirtualDJ/History")});
}

// A folder given with -history is the DJ's choice: gone, it is said so once a minute, and no
// other is looked for.
TEST_F(HistoryFolderTest, AFolderGivenThatIsGoneIsNotLookedForElsewhere) {
  const std::string given = home_.at("USB/History");
  ASSERT_EQ(env_.MakeFolders(given, 0700).message(), "");
  ASSERT_EQ(env_.MakeFolders(home_.at("Drive E/VirtualDJ/History"), 0700).message(), "");
  env_.registry[{"Software\\VirtualDJ", "HomeFolder"}] = home_.at("Drive E/VirtualDJ");
  folder(given);
  EXPECT_TRUE(check());
  std::filesystem::remove_all(std::filesystem::path(home_.at("USB")));
  std::vector<std::string> said;
  for (int i = 0; i < 45; ++i) {
    EXPECT_FALSE(check());
    for (const std::string& line : lines()) said.push_back(line);
  }
  const std::string missing = "Can't find the folder given with -history: " + given +
                              ". Check the name, or leave -history out and I'll look in "
                              "VirtualDJ's usual places.";
  EXPECT_EQ(said, (std::vector<std::string>{missing, missing, missing}));
  EXPECT_EQ(watcher_.folder(), given);
}

}  // namespace
}  // namespace app
