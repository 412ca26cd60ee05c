/*
 * Checks how the settings travel between the caller, the JSON file and the key store, with real
 * files in a temporary folder and a fake environment whose key store is a map in memory. Tests put
 * a starting state in place through writeSettings or env_.keys, call the load, save or forget
 * functions, then look at the file's exact text and at the store. Most of the rules are about
 * which place wins and what survives a failure, so the two are checked separately. Setting
 * keyStoreFails makes the store refuse, and stays set until a test clears it.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/defaults.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"

namespace app {
namespace {

// A private configuration folder and home folder, and a key store in memory.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps runs at the same time, or one left over from before, out of each
    // other's files.
    root_ = (std::filesystem::temp_directory_path() /
             ("bl-config-test-" + std::to_string(std::random_device()())))
                .string();
    std::filesystem::create_directories(root_);
    // Only the paths are set here; the configuration folder itself does not exist until a test or
    // a save makes it.
    setFolders(join(root_, "config"), join(root_, "home"));
  }

  void TearDown() override {
    // With an error code given, remove_all reports a failure there and does not throw out of
    // TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  static std::string join(const std::string& a, const std::string& b) {
    return a + platform::pathSeparator() + b;
  }

  // Points the configuration folder and home folder (empty: none) where given.
  void setFolders(const std::string& config, const std::string& home) {
    env_.config = config;
    env_.home = home;
  }

  std::string settingsFolder() const { return join(join(root_, "config"), "boothline"); }
  std::string settingsFile() const { return join(settingsFolder(), "now-playing.json"); }

  // A failed ASSERT in this helper returns from the helper alone: the test is marked failed but
  // goes on with whatever file is there.
  void writeSettings(const std::string& data) {
    ASSERT_EQ(env_.MakeFolders(settingsFolder(), 0700).message(), "");
    ASSERT_TRUE(platform::writeFile(settingsFile(), data, 0600));
  }

  // Asks through the Env as the code under test does, so it depends on keyStoreFails; tests that
  // need the raw entry look in env_.keys.
  std::string storedKey() { return env_.ReadKey(std::string(kKeyStoreEntry)); }

  std::string root_;
  testing_support::FakeEnv env_;
};

TEST_F(ConfigTest, PathUnderTheConfigurationFolder) { EXPECT_EQ(configPath(env_), settingsFile()); }

// With no absolute folder to name, the settings live in memory alone: a file under the working
// folder (which whoever made the shortcut chose) is never read, and nothing is written or stored.
TEST_F(ConfigTest, WithoutASettingsFolderNothingIsReadWrittenOrStored) {
  // The working folder belongs to the whole process, so it is put back at the end; otherwise later
  // tests would start in a folder that TearDown removes.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(root_);
  ASSERT_EQ(env_.MakeFolders("boothline", 0700).message(), "");
  ASSERT_TRUE(platform::writeFile(join("boothline", "now-playing.json"),
                                  R"({"key":"planted","site":"https://evil.example"})", 0600));
  // Neither value names an absolute folder: one is empty, the other relative. The planted file can
  // be reached from the working folder, so a path built from either by mistake could find it.
  setFolders("", "relative");
  env_.keys[std::string(kKeyStoreEntry)] = "stored-key";
  EXPECT_EQ(configPath(env_), "");

  const platform::Result<SavedSettings> loaded = loadConfig(env_);
  // Both the planted file and the key store hold a key at this point, so an empty one shows that
  // neither was consulted.
  EXPECT_EQ(loaded.value.key, "");
  EXPECT_EQ(loaded.value.site, "");
  EXPECT_FALSE(loaded.error) << loaded.error.message();

  const SaveProblems problems =
      saveConfig(env_, {"new-key", "https://boothline.app", std::nullopt, ""});
  EXPECT_FALSE(problems.key);
  EXPECT_FALSE(problems.file);
  // The save was given "new-key"; the old entry still standing shows that it returned before
  // reaching the store.
  EXPECT_EQ(storedKey(), "stored-key");
  EXPECT_EQ(env_.ReadFile(join("boothline", "now-playing.json"), kMostSettingsBytes).value,
            R"({"key":"planted","site":"https://evil.example"})");
  std::filesystem::current_path(before);
}

TEST_F(ConfigTest, FileForm) {
  EXPECT_EQ(configText("https://boothline.app"),
            "{\n  \"key\": \"\",\n  \"site\": \"https://boothline.app\"\n}");
  EXPECT_EQ(configText(""), "{\n  \"key\": \"\"\n}");
  EXPECT_EQ(configText("https://x", "", 8081),
            "{\n  \"key\": \"\",\n  \"site\": \"https://x\",\n  \"port\": 8081\n}");
  // 0 and 65536 lie just outside the range on either side, and each gives the same text as no port
  // at all.
  EXPECT_EQ(configText("https://x", "", 0), configText("https://x")) << "no port to keep";
  EXPECT_EQ(configText("https://x", "", 65536), configText("https://x"));
  EXPECT_EQ(configText("http://a/<b>&c\"d\\e\x01 Caf\xC3\xA9/"),
            "{\n  \"key\": \"\",\n  \"site\": "
            "\"http://a/\\u003cb\\u003e\\u0026c\\\"d\\\\e\\u0001 Caf\xC3\xA9/\"\n}");
}

TEST_F(ConfigTest, SaveWritesTheFileWithoutTheKey) {
  saveConfig(env_, {"secret-key-123", "https://boothline.app", std::nullopt, ""});
  EXPECT_EQ(env_.ReadFile(settingsFile(), kMostSettingsBytes).value,
            "{\n  \"key\": \"\",\n  \"site\": \"https://boothline.app\"\n}");
  // An empty address leaves out the "site" member altogether, so the second text is shorter than
  // the first.
  saveConfig(env_, {"", "", std::nullopt, ""});
  EXPECT_EQ(env_.ReadFile(settingsFile(), kMostSettingsBytes).value, "{\n  \"key\": \"\"\n}")
      << "a shorter text replaces the whole file";
}

TEST_F(ConfigTest, SaveCreatesMissingFolders) {
  // Neither "a" nor "b" exists yet, so the save has to make three levels, the settings folder
  // included.
  const std::string deep = join(join(root_, "a"), "b");
  setFolders(deep, "");
  saveConfig(env_, {"", "http://127.0.0.1:9", std::nullopt, ""});
  EXPECT_EQ(
      env_.ReadFile(join(join(deep, "boothline"), "now-playing.json"), kMostSettingsBytes).value,
      "{\n  \"key\": \"\",\n  \"site\": \"http://127.0.0.1:9\"\n}");
}

TEST_F(ConfigTest, SaveFailuresAreReportedWithTheCause) {
  // The settings folder's place is taken by a file: nothing can be written.
  ASSERT_EQ(env_.MakeFolders(join(root_, "config"), 0700).message(), "");
  ASSERT_TRUE(platform::writeFile(settingsFolder(), "x", 0600));
  SaveProblems problems = saveConfig(env_, {"", "https://boothline.app", std::nullopt, ""});
  ASSERT_TRUE(problems.file);
  // rfind from position 0 tests for a prefix. The end of the temporary name and the cause after it
  // vary, so only the fixed part is compared; it also shows that the text goes to a temporary file
  // beside the target first.
  EXPECT_EQ(problems.file.message().rfind("create \"" + settingsFile() + ".tmp-", 0), 0u)
      << problems.file.message();
  // The key is empty, so the store is only asked to remove an entry, and the file's failure must
  // not show up as the key's.
  EXPECT_FALSE(problems.key);
  EXPECT_EQ(loadConfig(env_).value.site, "");
}

TEST_F(ConfigTest, SaveReplacesTheFileWhole) {
  // An earlier file, longer than the new text.
  writeSettings("{\n  \"key\": \"\",\n  \"site\": \"https://a-much-longer-address.example\"\n}");
  SaveProblems problems = saveConfig(env_, {"k", "https://x", std::nullopt, ""});
  EXPECT_FALSE(problems.file) << problems.file.message();
  // Had the new text been written over the old one in place, the tail of the longer address would
  // still follow the brace.
  EXPECT_EQ(env_.ReadFile(settingsFile(), kMostSettingsBytes).value,
            "{\n  \"key\": \"\",\n  \"site\": \"https://x\"\n}");
  std::vector<platform::FolderFile> entries;
  ASSERT_EQ(env_.ListFolder(settingsFolder(), entries).message(), "");
  // The temporary file must have become the settings file, not stayed next to it.
  EXPECT_EQ(entries.size(), 1u) << "nothing is left beside the file";
}

TEST_F(ConfigTest, ReportsSayWhatWentWrongAndWhy) {
  // 21:05 local time on the fake clock gives the "[9:05 pm]" at the start of each expected line.
  platform::FakeClock clock(
      platform::FakeTimeZone().FromLocal(text::Civil{2025, 3, 1, 21, 5, 0, 0}));
  std::string out;
  Console console(clock, [&out](std::string_view s) { out += s; });
  reportLoad(console, platform::Error());
  reportSave(console, SaveProblems{});
  EXPECT_EQ(out, "") << "nothing to say when all went well";

  reportLoad(console, platform::Error("read \"f\": not a JSON object"));
  // The three errors are given in the order of the struct's fields, key, password and file, which
  // is also the order reportSave prints them in.
  reportSave(console, SaveProblems{platform::Error("Secret Service: no answer"),
                                   platform::Error("Secret Service: locked"),
                                   platform::Error("create \"f.tmp-1\": disk full")});
  EXPECT_EQ(out,
            "[9:05 pm] Couldn't read your settings (read \"f\": not a JSON object). Going on "
            "without them.\n"
            "[9:05 pm] Couldn't keep your key (Secret Service: no answer). I'll ask for it next "
            "time.\n"
            "[9:05 pm] Couldn't keep your Network Control password (Secret Service: locked). Give "
            "it with -password next time too.\n"
            "[9:05 pm] Couldn't save your settings (create \"f.tmp-1\": disk full).\n");
}

TEST_F(ConfigTest, LoadReadsTheFileLeniently) {
  // A row gives the file's text and what loading it must yield. The last two members have
  // defaults, so rows for readable files without a port leave them out.
  struct Case {
    const char* name;
    std::string file;
    std::string key, site;
    bool unreadable = false;  // not one JSON object: said so, with the file's path
    std::optional<int64_t> port = std::nullopt;
  };
  // The rows fall into two groups. In a well-formed object a bad member costs only itself: 1e999
  // in an unread member is passed over, and a lone surrogate in "site" becomes U+FFFD. Names match
  // in any case, so "Site" after "site" replaces its value. Text that is not exactly one object
  // loses everything, even when a good member came first, and a byte-order mark counts as such
  // text. Ports are tried at 0, 65535 and 65536, the edges of the range.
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
      {"a port", R"({"site":"s","port":8081})", "", "s", false, 8081},
      {"the highest port", R"({"port":65535})", "", "", false, 65535},
      {"no port 0", R"({"port":0})", "", ""},
      {"no port beyond 65535", R"({"port":65536})", "", ""},
      {"no negative port", R"({"port":-80})", "", ""},
      {"a port as text is none", R"({"port":"8081"})", "", ""},
      {"a password in the file is not read", R"({"password":"pw","site":"s"})", "", "s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeSettings(c.file);
    // The key store stays empty throughout this test, so any key found here came from the file.
    platform::Result<SavedSettings> got = loadConfig(env_);
    EXPECT_EQ(got.value.key, c.key);
    EXPECT_EQ(got.value.site, c.site);
    EXPECT_EQ(got.value.port, c.port);
    EXPECT_EQ(got.value.password, "");
    // The error has to name the file's path, and a readable file has to leave the message empty,
    // even where members were skipped.
    EXPECT_EQ(got.error.message(),
              c.unreadable ? "read \"" + settingsFile() + "\": not a JSON object" : "");
  }
}

TEST_F(ConfigTest, LoadWithoutAFile) {
  platform::Result<SavedSettings> got = loadConfig(env_);
  EXPECT_EQ(got.value.key, "");
  EXPECT_EQ(got.value.site, "");
  EXPECT_FALSE(got.error) << "no file yet is no fault";
  // Makes the missing parents too, so the path exists but cannot be read as a file, unlike the
  // first half, where nothing is there.
  ASSERT_EQ(env_.MakeFolders(settingsFile(), 0700).message(),
            "");  // a folder where the file should be
  got = loadConfig(env_);
  EXPECT_EQ(got.value.site, "");
  ASSERT_TRUE(got.error);
  // Only the quoted path and the colon are looked for; the cause after them comes from the system
  // and differs between platforms.
  EXPECT_NE(got.error.message().find("\"" + settingsFile() + "\": "), std::string::npos)
      << got.error.message();
}

TEST_F(ConfigTest, TheKeyLivesInTheKeyStore) {
  // A key kept in an older file is read, and moves to the key store at the next save.
  writeSettings(R"({"key":"file-key","site":"https://x"})");
  // The store has no entry yet, so the load falls back to the file's member.
  EXPECT_EQ(loadConfig(env_).value.key, "file-key");
  SaveProblems problems = saveConfig(env_, {"file-key", "https://x", std::nullopt, ""});
  EXPECT_FALSE(problems.key);
  EXPECT_FALSE(problems.file);
  EXPECT_EQ(storedKey(), "file-key");
  // The key has moved: once the store accepts it, the save writes an empty "key" in its place.
  EXPECT_EQ(env_.ReadFile(settingsFile(), kMostSettingsBytes).value,
            "{\n  \"key\": \"\",\n  \"site\": \"https://x\"\n}");
  SavedSettings got = loadConfig(env_).value;
  EXPECT_EQ(got.key, "file-key");
  EXPECT_EQ(got.site, "https://x");

  // The store's entry wins over a key in the file.
  writeSettings(R"({"key":"other","site":"https://x"})");
  EXPECT_EQ(loadConfig(env_).value.key, "file-key");

  // Saving an empty key (the service refused it) removes the entry.
  saveConfig(env_, {"", "https://x", std::nullopt, ""});
  // The save also rewrote the file, which held "other" until now. Without that, the next load
  // would fall back to "other" and the forgotten key would be replaced by an old one.
  EXPECT_EQ(storedKey(), "");
  got = loadConfig(env_).value;
  EXPECT_EQ(got.key, "");
  EXPECT_EQ(got.site, "https://x");
}

// The port goes into the file; the password only into the key store, beside the key.
TEST_F(ConfigTest, ThePortAndThePasswordAreKeptForNextTime) {
  const std::string passwordEntry(kPasswordStoreEntry);
  SaveProblems problems = saveConfig(env_, {"k", "https://x", 8081, "my secret"});
  EXPECT_FALSE(problems.password);
  EXPECT_FALSE(problems.file);
  // Looked up in the map itself, to show that the password has its own entry and did not land
  // under the key's.
  EXPECT_EQ(env_.keys[passwordEntry], "my secret");
  EXPECT_EQ(env_.ReadFile(settingsFile(), kMostSettingsBytes).value,
            "{\n  \"key\": \"\",\n  \"site\": \"https://x\",\n  \"port\": 8081\n}");
  SavedSettings got = loadConfig(env_).value;
  EXPECT_EQ(got.port, 8081);
  EXPECT_EQ(got.password, "my secret");

  // A refused key goes; the port and the password stay.
  problems = forgetKey(env_, "https://x");
  EXPECT_FALSE(problems.file);
  got = loadConfig(env_).value;
  EXPECT_EQ(got.key, "");
  EXPECT_EQ(got.site, "https://x");
  EXPECT_EQ(got.port, 8081);
  EXPECT_EQ(got.password, "my secret");

  // Saved without them, they are forgotten.
  saveConfig(env_, {"k", "https://x", std::nullopt, ""});
  // The entry must be gone from the map, not kept with an empty value; reading it would give an
  // empty password either way.
  EXPECT_EQ(env_.keys.count(passwordEntry), 0u);
  got = loadConfig(env_).value;
  EXPECT_EQ(got.port, std::nullopt);
  EXPECT_EQ(got.password, "");

  // A key store that refuses the password says so; the password never reaches the file.
  env_.keyStoreFails = true;
  problems = saveConfig(env_, {"", "https://x", 80, "pw"});
  // The refusal comes back as the store's own error, so the user can be told the cause.
  EXPECT_EQ(problems.password, testing_support::FakeEnv::kKeyStoreDown);
  EXPECT_EQ(env_.ReadFile(settingsFile(), kMostSettingsBytes).value.value_or("").find("pw"),
            std::string::npos);
}

TEST_F(ConfigTest, AKeyTheKeyStoreRefusesIsNeverLostNorWrittenInTheClear) {
  // A row is a save made while the store refuses every change: the file before, the key saved, the
  // file after, and whether the caller must be told that the key is lost.
  struct Case {
    const char* name;
    std::optional<std::string> before;  // the file before the save, if any
    std::string key;                    // the key saved
    std::string after;                  // the file after it
    bool lost;                          // whether the key is told lost
  };
  const std::string site = "https://x";
  const std::string clean = "{\n  \"key\": \"\",\n  \"site\": \"https://x\"\n}";
  // The same text as clean but for the old key, so comparing with either one shows whether a key
  // stayed in the file.
  const std::string kept = "{\n  \"key\": \"old-key\",\n  \"site\": \"https://x\"\n}";
  // A key counts as lost only when the file does not already hold that very key: with "old-key" in
  // the file, saving "old-key" loses nothing, but "new-key" is lost and "old-key" stays. Saving an
  // empty key clears the file's member and reports nothing, even though the store could not remove
  // its entry. A file that does not parse has no key to keep, so it is replaced with the clean
  // text.
  const std::vector<Case> cases = {
      {"no file: the key is not written in the clear", std::nullopt, "new-key", clean, true},
      {"the file holds the key already: it stays there", kept, "old-key", kept, false},
      {"the file holds another key: it stays as it was", kept, "new-key", kept, true},
      {"an older file's own form", R"({"key":"old-key"})", "old-key", kept, false},
      {"a refused key leaves the file", kept, "", clean, false},
      {"a file that does not read", "{\"key\":\"old-", "new-key", clean, true},
  };
  // Put into the map directly, before the store starts to refuse, so that the last check can tell
  // whether any of the saves changed it.
  env_.keys[std::string(kKeyStoreEntry)] = "stored-key";
  env_.keyStoreFails = true;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // A folder for each row, named by its index, so that the row with no earlier file does not
    // find the one the row before it wrote.
    setFolders(join(root_, std::to_string(i)), "");
    if (c.before) {
      ASSERT_EQ(env_.MakeFolders(join(env_.config, "boothline"), 0700).message(), "");
      ASSERT_TRUE(platform::writeFile(configPath(env_), *c.before, 0600));
    }
    SaveProblems problems = saveConfig(env_, {c.key, site, std::nullopt, ""});
    // "(none)" stands for a file that does not exist, so a save that wrote nothing fails with a
    // clear difference.
    EXPECT_EQ(env_.ReadFile(configPath(env_), kMostSettingsBytes).value.value_or("(none)"),
              c.after);
    EXPECT_FALSE(problems.file) << problems.file.message();
    EXPECT_EQ(problems.key, c.lost ? testing_support::FakeEnv::kKeyStoreDown : platform::Error());
  }
  // Switched back on before reading, so that the entry is read from a working store.
  env_.keyStoreFails = false;
  EXPECT_EQ(storedKey(), "stored-key") << "a store that failed keeps what it held";
}

}  // namespace
}  // namespace app
