#include "app/config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/fake_clock.h"
#include "platform/fs.h"
#include "platform/local_time.h"

namespace app {
namespace {

// A private configuration folder and home folder, and a key store entry of the tests' own. The
// cases that need a working key store are skipped where none can be reached (a Linux machine
// without a session bus); on Linux CTest runs them in a private keyring (tools/with-keyring.sh).
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = (std::filesystem::temp_directory_path() / ("bl-config-test-" + std::to_string(stamp)))
                .string();
    std::filesystem::create_directories(root_);
    for (const char* name : {"XDG_CONFIG_HOME", "AppData", "HOME", "USERPROFILE"}) {
      saved_.emplace_back(name, platform::getEnv(name));
    }
    setFolders(join(root_, "config"), join(root_, "home"));
    keys_.Remove();
  }

  void TearDown() override {
    keys_.Remove();
    for (const auto& [name, value] : saved_) platform::setEnv(name, value);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  static std::string join(const std::string& a, const std::string& b) {
    return a + platform::pathSeparator() + b;
  }

  // Points the platform's configuration folder and home folder (empty: unset) where given.
  void setFolders(const std::string& config, const std::string& home) {
    platform::setEnv("XDG_CONFIG_HOME", config);
    platform::setEnv("AppData", config);
    platform::setEnv("HOME", home);
    platform::setEnv("USERPROFILE", home);
  }

  std::string settingsFolder() const { return join(join(root_, "config"), "boothline"); }
  std::string settingsFile() const { return join(settingsFolder(), "now-playing.json"); }

  void writeSettings(const std::string& data) {
    ASSERT_TRUE(platform::makeFolders(settingsFolder(), 0700));
    ASSERT_TRUE(platform::writeFile(settingsFile(), data, 0600));
  }

  bool storeWorks() {
    bool works = !keys_.Replace("probe") && keys_.Read() == "probe";
    keys_.Remove();
    return works;
  }

  std::string root_;
  std::vector<std::pair<std::string, std::string>> saved_;
  platform::KeyStore keys_{"boothline-now-playing-test-config"};
};

TEST_F(ConfigTest, PathUnderTheConfigurationFolder) {
  EXPECT_EQ(configPath(), settingsFile());
  setFolders("", "");
  EXPECT_EQ(configPath(), join("boothline", "now-playing.json"))
      << "with no folder to name, the path is relative to the working folder";
}

TEST_F(ConfigTest, FileForm) {
  EXPECT_EQ(configText("https://boothline.app"),
            "{\n  \"key\": \"\",\n  \"site\": \"https://boothline.app\"\n}");
  EXPECT_EQ(configText(""), "{\n  \"key\": \"\"\n}");
  EXPECT_EQ(configText("http://a/<b>&c\"d\\e\x01 Caf\xC3\xA9/"),
            "{\n  \"key\": \"\",\n  \"site\": "
            "\"http://a/\\u003cb\\u003e\\u0026c\\\"d\\\\e\\u0001 Caf\xC3\xA9/\"\n}");
}

TEST_F(ConfigTest, SaveWritesTheFileWithoutTheKey) {
  saveConfig(keys_, "secret-key-123", "https://boothline.app");
  EXPECT_EQ(platform::readFile(settingsFile()),
            "{\n  \"key\": \"\",\n  \"site\": \"https://boothline.app\"\n}");
  saveConfig(keys_, "", "");
  EXPECT_EQ(platform::readFile(settingsFile()), "{\n  \"key\": \"\"\n}")
      << "a shorter text replaces the whole file";
}

TEST_F(ConfigTest, SaveCreatesMissingFolders) {
  const std::string deep = join(join(root_, "a"), "b");
  setFolders(deep, "");
  saveConfig(keys_, "", "http://127.0.0.1:9");
  EXPECT_EQ(platform::readFile(join(join(deep, "boothline"), "now-playing.json")),
            "{\n  \"key\": \"\",\n  \"site\": \"http://127.0.0.1:9\"\n}");
}

TEST_F(ConfigTest, SaveFailuresAreReportedWithTheCause) {
  // The settings folder's place is taken by a file: nothing can be written.
  ASSERT_TRUE(platform::makeFolders(join(root_, "config"), 0700));
  ASSERT_TRUE(platform::writeFile(settingsFolder(), "x", 0600));
  SaveProblems problems = saveConfig(keys_, "", "https://boothline.app");
  ASSERT_TRUE(problems.file);
  EXPECT_EQ(problems.file.message().rfind("create \"" + settingsFile() + ".tmp-", 0), 0u)
      << problems.file.message();
  EXPECT_FALSE(problems.key);
  EXPECT_EQ(loadConfig(keys_).value.site, "");
}

TEST_F(ConfigTest, SaveReplacesTheFileWhole) {
  // An earlier file, longer than the new text.
  writeSettings("{\n  \"key\": \"\",\n  \"site\": \"https://a-much-longer-address.example\"\n}");
  if (!storeWorks()) GTEST_SKIP() << "no key store can be reached here";
  SaveProblems problems = saveConfig(keys_, "k", "https://x");
  EXPECT_FALSE(problems.file) << problems.file.message();
  EXPECT_EQ(platform::readFile(settingsFile()), "{\n  \"key\": \"\",\n  \"site\": \"https://x\"\n}");
  auto entries = platform::listFolder(settingsFolder());
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 1u) << "nothing is left beside the file";
}

TEST_F(ConfigTest, ReportsSayWhatWentWrongAndWhy) {
  platform::FakeClock clock(platform::fromLocal(text::Civil{2025, 3, 1, 21, 5, 0, 0}));
  std::string out;
  Console console(clock, [&out](std::string_view s) { out += s; });
  reportLoad(console, platform::Error());
  reportSave(console, SaveProblems{});
  EXPECT_EQ(out, "") << "nothing to say when all went well";

  reportLoad(console, platform::Error("read \"f\": not a JSON object"));
  reportSave(console, SaveProblems{platform::Error("Secret Service: no answer"),
                                   platform::Error("create \"f.tmp-1\": disk full")});
  EXPECT_EQ(out,
            "[9:05 pm] Couldn't read your settings (read \"f\": not a JSON object). Going on "
            "without them.\n"
            "[9:05 pm] Couldn't keep your key (Secret Service: no answer). I'll ask for it next "
            "time.\n"
            "[9:05 pm] Couldn't save your settings (create \"f.tmp-1\": disk full).\n");
}

TEST_F(ConfigTest, LoadReadsTheFileLeniently) {
  struct Case {
    const char* name;
    std::string file;
    std::string key, site;
    bool unreadable = false;  // not one JSON object: said so, with the file's path
  };
  const std::vector<Case> cases = {
      {"both members", R"({"key":"k","site":"https://x"})", "k", "https://x"},
      {"as written", "{\n  \"key\": \"\",\n  \"site\": \"https://x\"\n}", "", "https://x"},
      {"white space around", " \r\n\t{\"site\":\"s\"}\n\n", "", "s"},
      {"kept as stored", R"({"key":"  k  ","site":"https://x//"})", "  k  ", "https://x//"},
      {"escapes", R"({"site":"\u003cx\u003e \u00e9 \ud83c\udfa7"})", "",
       "<x> \xC3\xA9 \xF0\x9F\x8E\xA7"},
      {"names in other cases", R"({"Key":"k","SITE":"s"})", "k", "s"},
      {"values no field takes cost only their own member",
       R"({"n":1e999,"key":"k","m":"\udc00","site":"https://x","big":-1e400})", "k", "https://x"},
      {"a lone surrogate in a member read", R"({"site":"https://x/\ud83c"})", "",
       "https://x/\xEF\xBF\xBD"},
      {"the last of two wins", R"({"site":"a","Site":"b","key":"1","key":"2"})", "2", "b"},
      {"a number key is skipped", R"({"key":5,"site":"s"})", "", "s"},
      {"other kinds skipped", R"({"key":true,"site":["s"]})", "", ""},
      {"null leaves it empty", R"({"key":null,"site":"s"})", "", "s"},
      {"other members ignored", R"({"other":{"site":"no"},"site":"s","n":[1,2]})", "", "s"},
      {"byte-order mark", "\xEF\xBB\xBF{\"key\":\"k\",\"site\":\"s\"}", "", "", true},
      {"text after the object", R"({"key":"k","site":"s"} x)", "", "", true},
      {"two objects", R"({"site":"s"}{"site":"t"})", "", "", true},
      {"cut short after a good member", R"({"key":"k","site":"s",)", "", "", true},
      {"not an object", R"(["k","s"])", "", "", true},
      {"a string", R"("s")", "", "", true},
      {"empty file", "", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeSettings(c.file);
    platform::Result<SavedSettings> got = loadConfig(keys_);
    EXPECT_EQ(got.value.key, c.key);
    EXPECT_EQ(got.value.site, c.site);
    EXPECT_EQ(got.error.message(),
              c.unreadable ? "read \"" + settingsFile() + "\": not a JSON object" : "");
  }
}

TEST_F(ConfigTest, LoadWithoutAFile) {
  platform::Result<SavedSettings> got = loadConfig(keys_);
  EXPECT_EQ(got.value.key, "");
  EXPECT_EQ(got.value.site, "");
  EXPECT_FALSE(got.error) << "no file yet is no fault";
  ASSERT_TRUE(platform::makeFolders(settingsFile(), 0700));  // a folder where the file should be
  got = loadConfig(keys_);
  EXPECT_EQ(got.value.site, "");
  ASSERT_TRUE(got.error);
  EXPECT_NE(got.error.message().find("\"" + settingsFile() + "\": "), std::string::npos)
      << got.error.message();
}

TEST_F(ConfigTest, TheKeyLivesInTheKeyStore) {
  if (!storeWorks()) GTEST_SKIP() << "no key store can be reached here";

  // A key kept in an older file is read, and moves to the key store at the next save.
  writeSettings(R"({"key":"file-key","site":"https://x"})");
  EXPECT_EQ(loadConfig(keys_).value.key, "file-key");
  SaveProblems problems = saveConfig(keys_, "file-key", "https://x");
  EXPECT_FALSE(problems.key);
  EXPECT_FALSE(problems.file);
  EXPECT_EQ(keys_.Read(), "file-key");
  EXPECT_EQ(platform::readFile(settingsFile()), "{\n  \"key\": \"\",\n  \"site\": \"https://x\"\n}");
  SavedSettings got = loadConfig(keys_).value;
  EXPECT_EQ(got.key, "file-key");
  EXPECT_EQ(got.site, "https://x");

  // The store's entry wins over a key in the file.
  writeSettings(R"({"key":"other","site":"https://x"})");
  EXPECT_EQ(loadConfig(keys_).value.key, "file-key");

  // Saving an empty key (the service refused it) removes the entry.
  saveConfig(keys_, "", "https://x");
  EXPECT_EQ(keys_.Read(), "");
  got = loadConfig(keys_).value;
  EXPECT_EQ(got.key, "");
  EXPECT_EQ(got.site, "https://x");
}

}  // namespace
}  // namespace app
