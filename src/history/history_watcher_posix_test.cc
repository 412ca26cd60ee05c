// The watcher against a FIFO named like a playlist: opening one for reading would block until a
// writer came.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_watcher.h"
#include "history/test_folder.h"
#include "platform/fake_clock.h"

namespace history {
namespace {

TEST(HistoryWatcherPosix, AFifoNamedLikeTheNewestPlaylistIsNoPlaylist) {
  TestFolder folder;
  platform::FakeClock clock;
  HistoryWatcher watcher(clock);
  watcher.folder = folder.path();
  EXPECT_TRUE(watcher.Poll().empty());
  folder.write("2025-03-01.m3u", "#EXTVDJ:<title>A</title>\n", clock.Now());
  ASSERT_EQ(mkfifo(folder.at("2025-03-02.m3u").c_str(), 0600), 0);
  const std::vector<Track> got = watcher.Poll();  // must not hang
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Title, "A");
  EXPECT_EQ(watcher.file, folder.at("2025-03-01.m3u"));
  EXPECT_EQ(newestHistoryFile(folder.path()).path, folder.at("2025-03-01.m3u"));
}

}  // namespace
}  // namespace history
