#include "history/folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/paths.h"
#include "history/test_folder.h"
#include "platform/env.h"

namespace history {
namespace {

// Gives the test a private home folder and LOCALAPPDATA, and restores the environment after.
class FoldersTest : public ::testing::Test {
 protected:
  FoldersTest() {
    for (const char* name : kVariables) saved_.push_back(platform::getEnv(name));
    setHome(home());
    platform::setEnv("LOCALAPPDATA", local());
  }
  ~FoldersTest() override {
    for (size_t i = 0; i < saved_.size(); ++i) platform::setEnv(kVariables[i], saved_[i]);
  }

  // HOME on Linux, USERPROFILE on Windows: set both.
  static void setHome(const std::string& path) {
    platform::setEnv("HOME", path);
    platform::setEnv("USERPROFILE", path);
  }
  std::string home() const { return root_.at("home"); }
  std::string local() const { return root_.at("local"); }
  std::string sep() const { return std::string(1, platform::pathSeparator()); }

  TestFolder root_;

 private:
  static constexpr const char* kVariables[] = {"HOME", "USERPROFILE", "LOCALAPPDATA"};
  std::vector<std::string> saved_;
};

TEST_F(FoldersTest, CandidatesInOrder) {
  const std::vector<std::string> want = {
      local() + sep() + "VirtualDJ",
      home() + sep() + "Documents" + sep() + "VirtualDJ",
      home() + sep() + "OneDrive" + sep() + "Documents" + sep() + "VirtualDJ",
  };
  EXPECT_EQ(vdjFolders(), want);

  platform::setEnv("LOCALAPPDATA", "");
  EXPECT_EQ(vdjFolders()[0],
            home() + sep() + "AppData" + sep() + "Local" + sep() + "VirtualDJ");

  // Without a home folder the candidates are relative to the current folder.
  setHome("");
  const std::vector<std::string> relative = {
      "AppData" + sep() + "Local" + sep() + "VirtualDJ",
      "Documents" + sep() + "VirtualDJ",
      "OneDrive" + sep() + "Documents" + sep() + "VirtualDJ",
  };
  EXPECT_EQ(vdjFolders(), relative);
}

TEST_F(FoldersTest, LocalAppDataIsNormalised) {
  platform::setEnv("LOCALAPPDATA", local() + sep() + sep() + "." + sep());
  EXPECT_EQ(vdjFolders()[0], local() + sep() + "VirtualDJ");
}

TEST_F(FoldersTest, GivenFolderIsReturnedUnchanged) {
  EXPECT_EQ(findHistoryFolder(" D:\\nowhere\\History\\ "), " D:\\nowhere\\History\\ ");
}

TEST_F(FoldersTest, FirstExistingHistoryFolderWins) {
  EXPECT_EQ(findHistoryFolder(""), "");

  root_.makeFolder("home/OneDrive/Documents/VirtualDJ/History");
  root_.makeFolder("home/Documents/VirtualDJ");
  root_.write("home/Documents/VirtualDJ/History", "not a folder", text::Time::fromUnix(0));
  EXPECT_EQ(findHistoryFolder(""), root_.at("home/OneDrive/Documents/VirtualDJ/History"));

  root_.makeFolder("local/VirtualDJ/History");
  EXPECT_EQ(findHistoryFolder(""), root_.at("local/VirtualDJ/History"));
}

TEST_F(FoldersTest, HistoryOff) {
  const struct {
    const char* name;
    const char* settings;  // nullptr: no settings file
    bool off;
  } cases[] = {
      {"no", "<settings>\n<writeHistory>No</writeHistory>\n</settings>", true},
      {"false with blanks", "<writeHistory> FALSE </writeHistory>", true},
      {"zero", "<writeHistory>0</writeHistory>", true},
      {"yes", "<writeHistory>yes</writeHistory>", false},
      {"one", "<writeHistory>1</writeHistory>", false},
      {"off is no known value", "<writeHistory>off</writeHistory>", false},
      {"empty", "<writeHistory></writeHistory>", false},
      {"first element counts",
       "<writeHistory>yes</writeHistory><writeHistory>no</writeHistory>", false},
      {"element name is exact", "<writehistory>no</writehistory>", false},
      {"split over lines", "<writeHistory>\nno</writeHistory>", false},
      {"among many elements",
       "<?xml version=\"1.0\"?>\r\n<settings>\r\n <skin>default</skin>\r\n"
       " <writeHistory>no</writeHistory>\r\n <autoSave>yes</autoSave>\r\n</settings>\r\n",
       true},
      {"no element", "<settings></settings>", false},
      {"no file", nullptr, false},
  };
  root_.makeFolder("vdj/History");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(std::filesystem::path(root_.at("vdj/settings.xml")));
    if (c.settings) root_.write("vdj/settings.xml", c.settings, text::Time::fromUnix(0));
    EXPECT_EQ(historyOff(root_.at("vdj/History")), c.off);
  }
}

TEST_F(FoldersTest, HistoryOffWithSeparatorAtEnd) {
  // Only the part after the last separator goes: the settings file is looked up inside.
  root_.makeFolder("vdj/History");
  root_.write("vdj/History/settings.xml", "<writeHistory>no</writeHistory>",
              text::Time::fromUnix(0));
  EXPECT_FALSE(historyOff(root_.at("vdj/History")));
  EXPECT_TRUE(historyOff(root_.at("vdj/History") + sep()));
}

}  // namespace
}  // namespace history
