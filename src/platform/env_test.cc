#include "platform/env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace platform {
namespace {

// Restores one environment variable when the test ends.
class SavedEnv {
 public:
  explicit SavedEnv(std::string name) : name_(std::move(name)), value_(getEnv(name_)) {}
  ~SavedEnv() { setEnv(name_, value_); }

 private:
  std::string name_, value_;
};

TEST(EnvTest, SetsReadsAndRemovesVariablesInUtf8) {
  SavedEnv saved("BL_ENV_TEST");
  setEnv("BL_ENV_TEST", "Caf\xC3\xA9");
  EXPECT_EQ(getEnv("BL_ENV_TEST"), "Caf\xC3\xA9");
  setEnv("BL_ENV_TEST", "");
  EXPECT_EQ(getEnv("BL_ENV_TEST"), "");
}

#ifdef _WIN32
TEST(EnvTest, FoldersComeFromUserProfileAndAppData) {
  SavedEnv home("USERPROFILE"), app("AppData");
  setEnv("USERPROFILE", "C:\\Users\\dj");
  setEnv("AppData", "C:\\Users\\dj\\AppData\\Roaming");
  EXPECT_EQ(homeFolder(), "C:\\Users\\dj");
  EXPECT_EQ(configFolder(), "C:\\Users\\dj\\AppData\\Roaming");
  setEnv("AppData", "");
  EXPECT_EQ(configFolder(), "");
  EXPECT_EQ(pathSeparator(), '\\');
}

TEST(EnvTest, DocumentsFolderIsTheKnownFolder) {
  // Whatever Windows reports, not the profile folder's "Documents".
  SavedEnv home("USERPROFILE");
  setEnv("USERPROFILE", "C:\\nowhere");
  const std::string documents = documentsFolder();
  ASSERT_FALSE(documents.empty());
  EXPECT_EQ(documents.find("nowhere"), std::string::npos) << documents;
  EXPECT_EQ(documents.substr(1, 2), ":\\") << documents;
}
#else
TEST(EnvTest, FoldersComeFromHomeAndXdgConfigHome) {
  SavedEnv home("HOME"), xdg("XDG_CONFIG_HOME");
  setEnv("HOME", "/home/dj");
  setEnv("XDG_CONFIG_HOME", "");
  EXPECT_EQ(homeFolder(), "/home/dj");
  EXPECT_EQ(configFolder(), "/home/dj/.config");
  setEnv("XDG_CONFIG_HOME", "/etc/dj");
  EXPECT_EQ(configFolder(), "/etc/dj");
  setEnv("XDG_CONFIG_HOME", "relative");  // only an absolute path counts
  EXPECT_EQ(configFolder(), "/home/dj/.config");
  setEnv("HOME", "");
  EXPECT_EQ(configFolder(), "");
  EXPECT_EQ(pathSeparator(), '/');
}

TEST(EnvTest, DocumentsFolderFromXdgDocumentsDir) {
  SavedEnv home("HOME"), config("XDG_CONFIG_HOME"), documents("XDG_DOCUMENTS_DIR");
  std::random_device rd;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bl-env-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  setEnv("HOME", "/home/dj");
  setEnv("XDG_CONFIG_HOME", dir.string());
  const struct {
    const char* name;
    const char* variable;   // XDG_DOCUMENTS_DIR in the environment, or empty
    const char* userDirs;   // user-dirs.dirs, or nullptr for none
    const char* want;
  } cases[] = {
      {"environment", "/data/Docs/", "XDG_DOCUMENTS_DIR=\"$HOME/Other\"\n", "/data/Docs"},
      {"relative in the environment", "Docs", nullptr, ""},
      {"file under home",
       "",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       "/home/dj/Dokumente"},
      {"file with an absolute path", "", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
      {"file with escapes", "", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n",
       "/home/dj/My \"Docs\""},
      {"the last line counts", "",
       "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "/home/dj/B"},
      {"home itself turns it off", "", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", ""},
      {"$HOMEX is no home", "", "XDG_DOCUMENTS_DIR=\"$HOMEX/Docs\"\n", ""},
      {"relative in the file", "", "XDG_DOCUMENTS_DIR=\"Docs\"\n", ""},
      {"no such line", "", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
      {"no file", "", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setEnv("XDG_DOCUMENTS_DIR", c.variable);
    std::filesystem::remove(dir / "user-dirs.dirs");
    if (c.userDirs) std::ofstream(dir / "user-dirs.dirs") << c.userDirs;
    EXPECT_EQ(documentsFolder(), c.want);
  }
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace platform
