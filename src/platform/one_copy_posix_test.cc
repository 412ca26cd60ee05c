#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/one_copy.h"
#include "testing/fake_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class OneCopyFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("bl-one-copy-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_ / "run");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Whether this copy may run, and why the claim could not be made ("" when it was).
  std::pair<bool, std::string> claim(const std::string& name) {
    const Result<bool> got = claimOnlyCopy(env_, name);
    return {got.value, got.error.message()};
  }
  static std::pair<bool, std::string> claimed() { return {true, ""}; }

  fs::path dir_;
  testing_support::FakeEnv env_;
};

TEST_F(OneCopyFolderTest, LocksInTheRuntimeFolderElseTheConfigurationFolder) {
  env_.variables["XDG_RUNTIME_DIR"] = (dir_ / "run").string();
  env_.config = (dir_ / "config").string();
  EXPECT_EQ(claim("a"), claimed());
  EXPECT_TRUE(fs::exists(dir_ / "run" / "a.lock"));

  env_.variables["XDG_RUNTIME_DIR"] = "run";  // only an absolute folder counts
  EXPECT_EQ(claim("b"), claimed());           // the configuration folder is made when missing
  EXPECT_TRUE(fs::exists(dir_ / "config" / "b.lock"));
  EXPECT_FALSE(fs::exists("run/b.lock"));
  EXPECT_EQ(fs::status(dir_ / "config" / "b.lock").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(OneCopyFolderTest, AnotherProcessIsRefusedUntilTheHolderDies) {
  env_.variables["XDG_RUNTIME_DIR"] = (dir_ / "run").string();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const Result<bool> got = claimOnlyCopy(env_, "night");
    char byte = got.value && !got.error ? 1 : 0;
    [[maybe_unused]] ssize_t n = write(ready[1], &byte, 1);
    pause();  // killed below
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 1);
  EXPECT_EQ(claim("night"), std::make_pair(false, std::string()));

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(claim("night"), claimed());
}

// A claim that cannot be made lets the program run, and says why. A lock file that another
// account made first, or that it can open, would otherwise let it keep every copy from starting.
TEST_F(OneCopyFolderTest, AClaimThatCannotBeMadeLetsTheProgramRunAndSaysWhy) {
  const fs::path run = dir_ / "run";
  env_.variables["XDG_RUNTIME_DIR"] = run.string();
  const auto lock = [&](const std::string& name) { return (run / (name + ".lock")).string(); };

  std::ofstream(lock("shared")) << "";
  fs::permissions(lock("shared"), fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(claim("shared"),
            std::make_pair(true, "lock \"" + lock("shared") + "\": not a file of yours alone"));

  fs::create_directories(lock("folder"));
  EXPECT_EQ(claim("folder").first, true);
  EXPECT_NE(claim("folder").second.find(lock("folder")), std::string::npos);

  if (geteuid() == 0) {  // only the system's administrator can give a file to another account
    std::ofstream(lock("theirs")) << "";
    fs::permissions(lock("theirs"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(chown(lock("theirs").c_str(), 54321, 54321), 0);
    EXPECT_EQ(claim("theirs"),
              std::make_pair(true, "lock \"" + lock("theirs") + "\": not a file of yours alone"));
  }

  env_.variables["XDG_RUNTIME_DIR"] = (dir_ / "missing" / "deeper").string();
  const std::string missing = (dir_ / "missing" / "deeper" / "x.lock").string();
  EXPECT_EQ(claim("x"),
            std::make_pair(true, "open \"" + missing + "\": no such file or directory"));

  env_.variables.erase("XDG_RUNTIME_DIR");
  env_.config = "";
  EXPECT_EQ(claim("x"),
            std::make_pair(true, std::string("no folder of yours to keep the lock in")));
}

}  // namespace
}  // namespace platform
