#include "platform/env.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "platform/known_folders.h"
#include "testing/fake_env.h"

namespace platform {
namespace {

// The real environment is only read here, never changed: the folder rules are worked out from
// a FakeEnv's variables.

TEST(EnvTest, ReadsTheProcessEnvironment) {
#ifdef _WIN32
  EXPECT_FALSE(processVariable("SystemRoot").empty());
  EXPECT_EQ(systemEnv().HomeFolder(), processVariable("USERPROFILE"));
#else
  EXPECT_FALSE(processVariable("PATH").empty());
  EXPECT_EQ(systemEnv().HomeFolder(), processVariable("HOME"));
#endif
  EXPECT_EQ(systemEnv().GetEnv("BL_NO_SUCH_VARIABLE_ANYWHERE"), "");
}

#ifdef _WIN32
TEST(EnvTest, FoldersComeFromUserProfileAndAppDataElseTheKnownFolders) {
  testing_support::FakeEnv env;
  env.variables["USERPROFILE"] = "C:\\Users\\dj";
  env.variables["AppData"] = "C:\\Users\\dj\\AppData\\Roaming";
  EXPECT_EQ(homeFolderOf(env), "C:\\Users\\dj");
  EXPECT_EQ(configFolderOf(env), "C:\\Users\\dj\\AppData\\Roaming");
  EXPECT_EQ(pathSeparator(), '\\');

  // Unset, empty or relative: the folder Windows names, never one under the working folder.
  for (const char* named : {"", "dj", "\\Users\\dj", "C:dj"}) {
    SCOPED_TRACE(named);
    env.variables["USERPROFILE"] = named;
    env.variables["AppData"] = named;
    const std::string home = homeFolderOf(env);
    const std::string config = configFolderOf(env);
    EXPECT_EQ(home.substr(1, 2), ":\\") << home;
    EXPECT_TRUE(config.ends_with("\\AppData\\Roaming")) << config;
    EXPECT_EQ(config.substr(1, 2), ":\\") << config;
    EXPECT_NE(config, named);
  }
}

TEST(EnvTest, DocumentsFolderIsTheKnownFolder) {
  // Whatever Windows reports, not the profile folder's "Documents".
  testing_support::FakeEnv env;
  env.variables["USERPROFILE"] = "C:\\nowhere";
  const std::string documents = documentsFolderOf(env);
  ASSERT_FALSE(documents.empty());
  EXPECT_EQ(documents.find("nowhere"), std::string::npos) << documents;
  EXPECT_EQ(documents.substr(1, 2), ":\\") << documents;
}
#else
TEST(EnvTest, FoldersComeFromHomeAndXdgConfigHomeElseThePasswordDatabase) {
  const struct passwd* entry = getpwuid(getuid());
  const std::string system = entry && entry->pw_dir[0] == '/' ? entry->pw_dir : "";
  const std::string systemConfig = system.empty() ? "" : system + "/.config";
  const struct {
    const char* name;
    std::optional<std::string> home, xdg;  // the variables; nothing: unset
    std::string wantHome, wantConfig;
  } cases[] = {
      {"home", "/home/dj", {}, "/home/dj", "/home/dj/.config"},
      {"XDG_CONFIG_HOME", "/home/dj", "/etc/dj", "/home/dj", "/etc/dj"},
      {"a relative XDG_CONFIG_HOME", "/home/dj", "relative", "/home/dj", "/home/dj/.config"},
      {"an empty XDG_CONFIG_HOME", "/home/dj", "", "/home/dj", "/home/dj/.config"},
      {"no HOME", {}, {}, system, systemConfig},
      {"an empty HOME", "", {}, system, systemConfig},
      {"a relative HOME", "dj", {}, system, systemConfig},
      {"a relative HOME beside XDG_CONFIG_HOME", "./dj", "/etc/dj", system, "/etc/dj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::FakeEnv env;
    if (c.home) env.variables["HOME"] = *c.home;
    if (c.xdg) env.variables["XDG_CONFIG_HOME"] = *c.xdg;
    EXPECT_EQ(homeFolderOf(env), c.wantHome);
    EXPECT_EQ(configFolderOf(env), c.wantConfig);
  }
  EXPECT_EQ(pathSeparator(), '/');
}

TEST(EnvTest, DocumentsFolderFromXdgDocumentsDir) {
  testing_support::FakeEnv env;
  std::random_device rd;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bl-env-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  env.variables["HOME"] = "/home/dj";
  // The temporary path is absolute, so configFolderOf returns it unchanged and user-dirs.dirs is
  // looked for right inside it.
  env.variables["XDG_CONFIG_HOME"] = dir.string();
  // The first row has both sources, so it shows that the environment wins over the file. For
  // "$HOME/" the path becomes "/home/dj/", loses its slash, equals the home folder and so gives
  // "". "$HOMEX/Docs" is not expanded and is then refused because it does not start with a slash.
  const struct {
    const char* name;
    const char* variable;  // XDG_DOCUMENTS_DIR in the environment, or empty
    const char* userDirs;  // user-dirs.dirs, or nullptr for none
    const char* want;
  } cases[] = {
      {"environment", "/data/Docs/", "XDG_DOCUMENTS_DIR=\"$HOME/Other\"\n", "/data/Docs"},
      {"relative in the environment", "Docs", nullptr, ""},
      {"file under home", "",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       "/home/dj/Dokumente"},
      {"file with an absolute path", "", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
      {"file with escapes", "", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n",
       "/home/dj/My \"Docs\""},
      {"the last line counts", "", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n",
       "/home/dj/B"},
      {"home itself turns it off", "", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", ""},
      {"$HOMEX is no home", "", "XDG_DOCUMENTS_DIR=\"$HOMEX/Docs\"\n", ""},
      {"relative in the file", "", "XDG_DOCUMENTS_DIR=\"Docs\"\n", ""},
      {"no such line", "", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
      {"no file", "", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env.variables["XDG_DOCUMENTS_DIR"] = c.variable;
    // Without this, a row with no file would read the one left by the row before it.
    std::filesystem::remove(dir / "user-dirs.dirs");
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is read.
    if (c.userDirs) std::ofstream(dir / "user-dirs.dirs") << c.userDirs;
    EXPECT_EQ(documentsFolderOf(env), c.want);
  }
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace platform
