#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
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

  fs::path dir_;
  testing_support::FakeEnv env_;
};

TEST_F(OneCopyFolderTest, LocksInTheRuntimeFolderElseTheConfigurationFolder) {
  env_.variables["XDG_RUNTIME_DIR"] = (dir_ / "run").string();
  env_.config = (dir_ / "config").string();
  EXPECT_TRUE(claimOnlyCopy(env_, "a"));
  EXPECT_TRUE(fs::exists(dir_ / "run" / "a.lock"));

  env_.variables.erase("XDG_RUNTIME_DIR");
  EXPECT_TRUE(claimOnlyCopy(env_, "b"));  // the configuration folder is made when missing
  EXPECT_TRUE(fs::exists(dir_ / "config" / "b.lock"));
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
    char byte = claimOnlyCopy(env_, "night") ? 1 : 0;
    [[maybe_unused]] ssize_t n = write(ready[1], &byte, 1);
    pause();  // killed below
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 1);
  EXPECT_FALSE(claimOnlyCopy(env_, "night"));

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(claimOnlyCopy(env_, "night"));
}

TEST_F(OneCopyFolderTest, AFolderThatCannotBeUsedLetsTheProgramRun) {
  env_.variables["XDG_RUNTIME_DIR"] = (dir_ / "missing" / "deeper").string();
  EXPECT_TRUE(claimOnlyCopy(env_, "x"));
  EXPECT_TRUE(claimOnlyCopy(env_, "x"));
}

}  // namespace
}  // namespace platform
