/*
 * Runs a keeper against real files in a test folder and checks both what reaches the file and what
 * reaches the console. The fixture collects console output in out_, and lines() takes it from
 * there for each check. A second keeper on the same path plays the part of the next run, since the
 * two share nothing but the file.
 */
#include "app/memory_keeper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/console_lines_test_support.h"
#include "history/test_folder.h"
#include "platform/fs.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"

namespace app {
namespace {

const std::string kSite = "https://boothline.app";
const std::string kNotSent =
    "1 track(s) didn't go out yet. I'll send them when you start me again within 12 hours.";

class MemoryKeeperTest : public ::testing::Test {
 protected:
  MemoryKeeperTest() : console_(clock_, [this](std::string_view s) { out_ += s; }) {}

  std::vector<std::string> lines() { return takeConsoleLines(out_); }

  platform::FakeClock clock_;
  testing_support::FakeEnv env_{clock_};
  std::string out_;
  // Declared after clock_ and out_ because members are built in that order and the console is
  // given both.
  Console console_;
  history::TestFolder folder_;
  core::RecentPlays plays_;
  const std::vector<music::Track> unsent_{{"Late", "Ann", clock_.Now()}};
};

TEST_F(MemoryKeeperTest, WritesAfterAChangeOnlyAndWhatItWroteIsLoadedAgain) {
  const std::string path = folder_.at("plays.jsonl");
  MemoryKeeper keeper(path, kSite, env_, console_);
  keeper.Keep(plays_, unsent_);
  EXPECT_FALSE(std::filesystem::exists(path));  // nothing changed
  keeper.Changed();
  keeper.KeepForNextRun(plays_, unsent_);
  EXPECT_EQ(lines(), std::vector<std::string>{kNotSent});
  const PlayMemory loaded = MemoryKeeper(path, kSite, env_, console_).Load();
  ASSERT_EQ(loaded.unsent.size(), 1u);
  EXPECT_EQ(loaded.unsent[0].Title, "Late");
  EXPECT_EQ(loaded.unsent[0].PlayedAt, unsent_[0].PlayedAt);
  // The same file read for another service address gives nothing back, so tracks kept for one site
  // don't go to another.
  EXPECT_TRUE(MemoryKeeper(path, "https://other.example", env_, console_).Load().unsent.empty());
}

TEST_F(MemoryKeeperTest, WithoutAFileNothingIsKeptNorSaid) {
  MemoryKeeper keeper("", kSite, env_, console_);
  EXPECT_TRUE(keeper.Load().unsent.empty());
  // Marks a change so that the empty path, not an unset flag, is what stops the write.
  keeper.Changed();
  keeper.KeepForNextRun(plays_, unsent_);
  EXPECT_TRUE(lines().empty());
}

// A failure to write is said once, and again only after a write worked; at the end of a run
// whose memory could not be kept, no track is promised to the next run.
TEST_F(MemoryKeeperTest, AFailureToKeepIsSaidOnceAndPromisesNothing) {
  const std::string blocker = folder_.at("blocker");
  ASSERT_TRUE(platform::writeFile(blocker, "", 0600));  // a file where the folder should be
  MemoryKeeper keeper(folder_.at("blocker/plays.jsonl"), kSite, env_, console_);
  for (int i = 0; i < 2; ++i) {
    // Needed in each round: without it the second Keep() would return early, and the single line
    // below would prove nothing about repeated failures.
    keeper.Changed();
    keeper.Keep(plays_, unsent_);
  }
  std::vector<std::string> said = lines();
  ASSERT_EQ(said.size(), 1u);
  // rfind with position 0 tests for a prefix; the error text in the brackets is left open.
  EXPECT_EQ(said[0].rfind("Couldn't keep tonight's plays for next time (", 0), 0u) << said[0];
  keeper.Changed();
  keeper.KeepForNextRun(plays_, unsent_);
  EXPECT_TRUE(lines().empty());

  std::filesystem::remove(blocker);
  keeper.Changed();
  keeper.Keep(plays_, unsent_);
  EXPECT_TRUE(lines().empty());
  // The write that worked needed blocker to be a folder, so it now holds plays.jsonl and has to go
  // with its contents before a plain file can take its place.
  std::filesystem::remove_all(blocker);
  ASSERT_TRUE(platform::writeFile(blocker, "", 0600));
  keeper.Changed();
  keeper.Keep(plays_, unsent_);
  EXPECT_EQ(lines().size(), 1u);  // failing again after a write worked: said again
}

}  // namespace
}  // namespace app
