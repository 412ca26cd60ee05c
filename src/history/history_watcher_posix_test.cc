// The watcher against what POSIX makes easy to build: a FIFO named like a playlist (opening one
// for reading would block until a writer came), a name whose status cannot be queried.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "history/history_watcher.h"
#include "history/playlist_test_support.h"
#include "history/test_folder.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"

namespace history {
namespace {

TEST(HistoryWatcherPosix, AFifoNamedLikeTheNewestPlaylistIsNoPlaylist) {
  TestFolder folder;
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  HistoryWatcher watcher(env);
  watcher.Follow(folder.path());
  EXPECT_TRUE(watcher.Poll().empty());
  folder.write("2025-03-01.m3u", "#EXTVDJ:<title>A</title>\n", clock.Now());
  ASSERT_EQ(mkfifo(folder.at("2025-03-02.m3u").c_str(), 0600), 0);
  const std::vector<music::Track> got = watcher.Poll();  // must not hang
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Title, "A");
  EXPECT_EQ(newestHistoryFile(env, folder.path()).path, folder.at("2025-03-01.m3u"));
}

// A status query that fails (here: the name stands for a moment for a link to nothing) changes
// nothing: the playlist goes on where it stood, and nothing it held is posted again.
TEST(HistoryWatcherPosix, AFailedStatusQueryChangesNothing) {
  TestFolder folder;
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  HistoryWatcher watcher(env);
  watcher.Follow(folder.path());
  const std::string before = "#EXTVDJ:<title>Before</title>\n";
  folder.write("2025-03-01.m3u", before, clock.Now() + std::chrono::hours(-1));
  EXPECT_TRUE(watcher.Poll().empty());
  const std::string path = folder.at("2025-03-01.m3u"), away = folder.at("away");
  ASSERT_EQ(rename(path.c_str(), away.c_str()), 0);
  ASSERT_EQ(symlink(folder.at("nothing").c_str(), path.c_str()), 0);
  clock.Advance(std::chrono::seconds(3));
  EXPECT_TRUE(watcher.Poll().empty());
  ASSERT_EQ(unlink(path.c_str()), 0);
  clock.Advance(std::chrono::seconds(3));
  folder.write("away", before + "#EXTVDJ:<title>After</title>\n", clock.Now());
  ASSERT_EQ(rename(away.c_str(), path.c_str()), 0);
  EXPECT_EQ(watcher.Poll().size(), 1u);
}

}  // namespace
}  // namespace history
