/*
 * Checks how the candidate VirtualDJ folders are listed, how a History folder is picked from them,
 * and how the settings file beside it tells whether history writing is off. A fake environment
 * supplies the home folder, variables, registry values and Documents folder, while the folders and
 * files themselves are made on disk under a test folder. Each test starts from the fixture's
 * defaults and then changes one source at a time, so a later step often relies on what the earlier
 * ones in the same test have made.
 */
#include "history/folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/paths.h"
#include "history/test_folder.h"
#include "platform/env.h"
#include "testing/fake_env.h"

namespace history {
namespace {

// Gives the test a private home folder and LOCALAPPDATA, and no Documents folder of its own.
class FoldersTest : public ::testing::Test {
 protected:
  FoldersTest() {
    env_.home = home();
    env_.variables["LOCALAPPDATA"] = local();
  }

  // The first three candidates: those built on the home and local folders.
  std::vector<std::string> firstThree() {
    // Cuts off whatever follows the third entry, such as a reported Documents folder. A shorter
    // list would be padded with empty strings and so fail the comparison.
    std::vector<std::string> all = vdjFolders(env_);
    all.resize(3);
    return all;
  }

  std::string home() const { return root_.at("home"); }
  std::string local() const { return root_.at("local"); }
  std::string sep() const { return std::string(1, platform::pathSeparator()); }

  TestFolder root_;
  testing_support::FakeEnv env_;
};

TEST_F(FoldersTest, CandidatesInOrder) {
  const std::vector<std::string> want = {
      local() + sep() + "VirtualDJ",
      home() + sep() + "Documents" + sep() + "VirtualDJ",
      home() + sep() + "OneDrive" + sep() + "Documents" + sep() + "VirtualDJ",
  };
  EXPECT_EQ(firstThree(), want);

  // Without the variable, the first candidate is built from the home folder instead.
  env_.variables.erase("LOCALAPPDATA");
  EXPECT_EQ(vdjFolders(env_)[0],
            home() + sep() + "AppData" + sep() + "Local" + sep() + "VirtualDJ");

  // Without a home folder the candidates are relative to the current folder.
  env_.home = "";
  // No entry starts with a separator: an empty home joined naively would give a path at the root
  // of the drive.
  const std::vector<std::string> relative = {
      "AppData" + sep() + "Local" + sep() + "VirtualDJ",
      "Documents" + sep() + "VirtualDJ",
      "OneDrive" + sep() + "Documents" + sep() + "VirtualDJ",
  };
  EXPECT_EQ(firstThree(), relative);
}

TEST_F(FoldersTest, TheReportedDocumentsFolderComesLastAndOnlyOnce) {
  EXPECT_EQ(vdjFolders(env_).size(), 3u);  // none reported
  env_.documents = root_.at("Dokumente");
  // Stops the test on a wrong count, since the next check reads index 3.
  ASSERT_EQ(vdjFolders(env_).size(), 4u);
  EXPECT_EQ(vdjFolders(env_)[3], root_.at("Dokumente/VirtualDJ"));

  // Only the fourth candidate holds a History folder now, so the search has to pass over three
  // that do not.
  root_.makeFolder("Dokumente/VirtualDJ/History");
  EXPECT_EQ(findHistoryFolder(env_, ""), root_.at("Dokumente/VirtualDJ/History"));
  // The third candidate wins although its folder was made later: the order of the list decides.
  root_.makeFolder("home/OneDrive/Documents/VirtualDJ/History");
  EXPECT_EQ(findHistoryFolder(env_, ""), root_.at("home/OneDrive/Documents/VirtualDJ/History"));

  // The home folder's own Documents is not tried twice.
  env_.documents = home() + sep() + "Documents";
  EXPECT_EQ(vdjFolders(env_).size(), 3u);
}

TEST_F(FoldersTest, TheFolderVirtualDjRegisteredComesFirst) {
  const std::pair<std::string, std::string> value{"Software\\VirtualDJ", "HomeFolder"};
  // The registered path is itself the VirtualDJ folder, so no "VirtualDJ" is added to it, and the
  // separator at its end is dropped.
  env_.registry[value] = root_.at("moved") + sep();
  const std::vector<std::string> all = vdjFolders(env_);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], root_.at("moved"));
  EXPECT_EQ(all[1], local() + sep() + "VirtualDJ");

  // Registered where a later candidate lies: that one is tried once, first.
  env_.registry[value] = local() + sep() + "VirtualDJ";
  EXPECT_EQ(vdjFolders(env_), firstThree());
  EXPECT_EQ(vdjFolders(env_).size(), 3u);

  // An empty value names no folder.
  env_.registry[value] = "";
  EXPECT_EQ(vdjFolders(env_).size(), 3u);
}

TEST_F(FoldersTest, LocalAppDataIsNormalised) {
  // A doubled separator and a "." step must vanish before "VirtualDJ" is added, or the same folder
  // could be listed under two spellings.
  env_.variables["LOCALAPPDATA"] = local() + sep() + sep() + "." + sep();
  EXPECT_EQ(vdjFolders(env_)[0], local() + sep() + "VirtualDJ");
}

TEST_F(FoldersTest, GivenFolderIsReturnedUnchanged) {
  // A folder that is given is neither trimmed, nor normalised, nor checked for existence; only an
  // empty one starts the search.
  EXPECT_EQ(findHistoryFolder(env_, " D:\\nowhere\\History\\ "), " D:\\nowhere\\History\\ ");
}

TEST_F(FoldersTest, FirstExistingHistoryFolderWins) {
  EXPECT_EQ(findHistoryFolder(env_, ""), "");

  root_.makeFolder("home/OneDrive/Documents/VirtualDJ/History");
  root_.makeFolder("home/Documents/VirtualDJ");
  // A plain file named History in the second candidate does not count, so the search goes on to
  // the third.
  root_.write("home/Documents/VirtualDJ/History", "not a folder", text::Time::fromUnix(0));
  EXPECT_EQ(findHistoryFolder(env_, ""), root_.at("home/OneDrive/Documents/VirtualDJ/History"));

  root_.makeFolder("local/VirtualDJ/History");
  EXPECT_EQ(findHistoryFolder(env_, ""), root_.at("local/VirtualDJ/History"));
}

TEST_F(FoldersTest, HistoryFolderInside) {
  // The History folder is matched in any letter case and returned as spelled on disk. A playlist
  // file directly in the given folder marks it as a History folder itself, so nothing inside it is
  // taken.
  const struct {
    const char* name;
    std::vector<const char*> folders;  // made inside the given folder
    std::vector<const char*> files;
    const char* want;  // inside the given folder; nullptr: none
  } cases[] = {
      {"VirtualDJ's folder", {"History", "Playlists"}, {"settings.xml", "database.xml"}, "History"},
      {"History in another letter case", {"hISTORY"}, {}, "hISTORY"},
      {"a History folder itself", {"History"}, {"2024-05-01.m3u"}, nullptr},
      {"a playlist's ending in any letter case", {"History"}, {"old.M3U"}, nullptr},
      {"a folder named like a playlist is none", {"History", "set.m3u"}, {}, "History"},
      {"an empty folder", {}, {}, nullptr},
      {"History as a file", {}, {"History"}, nullptr},
      {"another name", {"Histories", "History2"}, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a folder of its own, named after it, so names must be unique and valid as
    // folder names.
    const std::string given = std::string("given/") + c.name;
    // Made even when the case lists nothing, so that an empty folder is told apart from a missing
    // one.
    root_.makeFolder(given);
    for (const char* folder : c.folders) root_.makeFolder(given + "/" + folder);
    for (const char* file : c.files) {
      root_.write(given + "/" + file, "", text::Time::fromUnix(0));
    }
    EXPECT_EQ(historyFolderInside(env_, root_.at(given)),
              c.want ? root_.at(given + "/" + c.want) : std::string());
  }
  EXPECT_EQ(historyFolderInside(env_, root_.at("missing")), "");
  // The folder as given: a separator at its end does not count.
  root_.makeFolder("vdj/History");
  EXPECT_EQ(historyFolderInside(env_, root_.at("vdj") + sep()), root_.at("vdj/History"));
}

TEST_F(FoldersTest, HistoryOff) {
  // History counts as off when the first writeHistory element, its name matched exactly, holds no,
  // false or 0, whatever the letter case or the blanks around it. Unknown or empty values, a value
  // on the next line and a missing file all leave it on.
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
      {"first element counts", "<writeHistory>yes</writeHistory><writeHistory>no</writeHistory>",
       false},
      {"element name is exact", "<writehistory>no</writehistory>", false},
      {"split over lines", "<writeHistory>\nno</writeHistory>", false},
      {"among many elements",
       "<?xml version=\"1.0\"?>\r\n<settings>\r\n <skin>default</skin>\r\n"
       " <writeHistory>no</writeHistory>\r\n <autoSave>yes</autoSave>\r\n</settings>\r\n",
       true},
      {"with attributes",
       "<settings>\n <historyDelay modified=\"yes\">5</historyDelay>\n"
       " <writeHistory modified=\"yes\">no</writeHistory>\n</settings>",
       true},
      {"with attributes, yes", "<writeHistory modified=\"yes\">yes</writeHistory>", false},
      {"no element", "<settings></settings>", false},
      {"no file", nullptr, false},
  };
  root_.makeFolder("vdj/History");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one settings path, so the previous file must go first, or "no file" would
    // read the one before it. Removing a file that is not there is no error.
    std::filesystem::remove(std::filesystem::path(root_.at("vdj/settings.xml")));
    if (c.settings) root_.write("vdj/settings.xml", c.settings, text::Time::fromUnix(0));
    EXPECT_EQ(historyOff(env_, root_.at("vdj/History")), c.off);
  }
}

TEST_F(FoldersTest, HistoryOffWithSeparatorsAtEnd) {
  // The settings file beside the History folder counts, however the folder's path ends; one
  // inside the History folder does not.
  root_.makeFolder("vdj/History");
  root_.write("vdj/settings.xml", "<writeHistory>no</writeHistory>", text::Time::fromUnix(0));
  // Says the opposite of the outer file, so reading the wrong one turns the result to false. That
  // would happen if "vdj/History/" were taken to have "vdj/History" as its parent.
  root_.write("vdj/History/settings.xml", "<writeHistory>yes</writeHistory>",
              text::Time::fromUnix(0));
  for (const std::string& end : {std::string(), sep(), sep() + sep(), sep() + "." + sep()}) {
    SCOPED_TRACE("ending \"" + end + "\"");
    EXPECT_TRUE(historyOff(env_, root_.at("vdj/History") + end));
  }
}

TEST_F(FoldersTest, FolderTrouble) {
  root_.makeFolder("vdj/History");
  root_.write("vdj/file", "", text::Time::fromUnix(0));
  EXPECT_EQ(folderTrouble(env_, root_.at("vdj/History")), FolderTrouble::None);
  EXPECT_EQ(folderTrouble(env_, root_.at("vdj/History") + sep()), FolderTrouble::None);
  EXPECT_EQ(folderTrouble(env_, root_.at("vdj/Histroy")), FolderTrouble::Missing);
  // The shape a Windows command line gives when a quoted folder ends in a backslash: the closing
  // quote is taken literally and the options after it join the path.
  EXPECT_EQ(folderTrouble(env_, root_.at("vdj/History") + "\" -port 80"), FolderTrouble::Missing);
  EXPECT_EQ(folderTrouble(env_, root_.at("vdj/file")), FolderTrouble::NotAFolder);
  // An empty path reads as missing, not as the current folder.
  EXPECT_EQ(folderTrouble(env_, ""), FolderTrouble::Missing);
}

}  // namespace
}  // namespace history
