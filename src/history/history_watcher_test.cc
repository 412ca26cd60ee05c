#include "history/history_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/playlist.h"
#include "history/test_folder.h"
#include "platform/fake_clock.h"
#include "platform/local_time.h"

namespace history {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

text::Time local(int year, int month, int day, int hour = 0, int minute = 0) {
  return platform::fromLocal(text::Civil{year, month, day, hour, minute, 0, 0});
}

// Playlist lines for the titles, each with a play time one minute after the previous one.
std::string entries(const std::string& prefix, int from, int to, text::Time first) {
  std::string out;
  for (int i = from; i < to; ++i) {
    out += "#EXTVDJ:<lastplaytime>" + std::to_string(first.sec + 60 * i) +
           "</lastplaytime><artist>Ann</artist><title>" + prefix + std::to_string(i) +
           "</title>\nD:\\Music\\" + prefix + std::to_string(i) + ".mp3\n";
  }
  return out;
}

std::vector<std::string> titles(const std::vector<Track>& tracks) {
  std::vector<std::string> out;
  for (const Track& t : tracks) out.push_back(t.Title);
  return out;
}

// A History folder on disk and a watcher on it, with a fake clock that starts at `start_`.
class WatcherTest : public ::testing::Test {
 public:
  WatcherTest() : clock_(start_), watcher_(clock_) { watcher_.folder = folder_.path(); }

  // Moves the clock on and writes the playlist, modified at the new time.
  void writeLater(const std::string& name, const std::string& data) {
    clock_.Advance(minutes(1));
    folder_.write(name, data, clock_.Now());
  }

  const text::Time start_ = text::Time::fromUnix(1740859445);
  TestFolder folder_;
  platform::FakeClock clock_;
  HistoryWatcher watcher_;
};

TEST_F(WatcherTest, OldPlaylistCountsAsHandled) {
  const std::string old = entries("Old", 0, 10, start_ + hours(-2));
  folder_.write("2025-03-01.m3u", old, start_ + hours(-1));
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_EQ(watcher_.started, start_);
  EXPECT_EQ(watcher_.file, folder_.at("2025-03-01.m3u"));
  EXPECT_EQ(watcher_.seen, 10u);

  writeLater("2025-03-01.m3u", old + entries("Old", 10, 11, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Old10"});
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_EQ(watcher_.seen, 11u);
}

TEST_F(WatcherTest, PlaylistCreatedAfterStartIsReturnedWhole) {
  EXPECT_TRUE(watcher_.Poll().empty());  // no playlist yet
  EXPECT_EQ(watcher_.started, start_);
  writeLater("2025-03-01.m3u", entries("New", 0, 3, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), (std::vector<std::string>{"New0", "New1", "New2"}));
  EXPECT_EQ(watcher_.started, start_);
}

TEST_F(WatcherTest, NewDaysPlaylistReplacesTheOld) {
  folder_.write("2025-02-28.m3u", entries("Old", 0, 5, start_ + hours(-3)), start_ + hours(-2));
  EXPECT_TRUE(watcher_.Poll().empty());

  const std::string day2 = entries("Day", 0, 2, clock_.Now());
  writeLater("2025-03-01.m3u", day2);
  EXPECT_EQ(titles(watcher_.Poll()), (std::vector<std::string>{"Day0", "Day1"}));
  EXPECT_EQ(watcher_.file, folder_.at("2025-03-01.m3u"));

  writeLater("2025-03-01.m3u", day2 + entries("Day", 2, 3, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Day2"});
}

TEST_F(WatcherTest, ShrunkenPlaylistLowersSeen) {
  folder_.write("2025-03-01.m3u", entries("A", 0, 10, start_ + hours(-2)), start_ + hours(-1));
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_EQ(watcher_.seen, 10u);

  const std::string four = entries("B", 0, 4, clock_.Now());
  writeLater("2025-03-01.m3u", four);
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_EQ(watcher_.seen, 4u);

  writeLater("2025-03-01.m3u", four + entries("B", 4, 5, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"B4"});
}

TEST_F(WatcherTest, DeletedNewestFallsBackToOlder) {
  folder_.write("2025-02-28.m3u", entries("Old", 0, 7, start_ + hours(-30)), start_ + hours(-20));
  EXPECT_TRUE(watcher_.Poll().empty());
  writeLater("2025-03-01.m3u", entries("New", 0, 2, clock_.Now()));
  EXPECT_EQ(watcher_.Poll().size(), 2u);

  std::filesystem::remove(std::filesystem::path(folder_.at("2025-03-01.m3u")));
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_EQ(watcher_.file, folder_.at("2025-02-28.m3u"));
  EXPECT_EQ(watcher_.seen, 7u);
}

TEST_F(WatcherTest, MissingFolderReadsAsNothing) {
  watcher_.folder = folder_.at("absent");
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_EQ(watcher_.started, start_);
  EXPECT_EQ(watcher_.file, "");
  EXPECT_EQ(watcher_.seen, 0u);
}

TEST_F(WatcherTest, AClockTimeOfTheDayBeforeInTheNewDaysPlaylistIsNotADayAhead) {
  ASSERT_TRUE(watcher_.Poll().empty());
  clock_.Advance(local(2025, 3, 2, 0, 1) - clock_.Now());
  folder_.write("2025-03-02.m3u",
                "#EXTVDJ:<time>23:59</time><title>Before</title>\n"
                "#EXTVDJ:<time>00:01</time><title>After</title>\n",
                clock_.Now());
  const std::vector<Track> got = watcher_.Poll();
  ASSERT_EQ(titles(got), (std::vector<std::string>{"Before", "After"}));
  EXPECT_EQ(got[0].PlayedAt, local(2025, 3, 2, 23, 59) + hours(-24));
  EXPECT_EQ(got[1].PlayedAt, local(2025, 3, 3, 0, 1) + hours(-24));
}

TEST_F(WatcherTest, StalePlayTimesBecomeNow) {
  clock_.Advance(hours(10));
  const text::Time now = clock_.Now();
  const auto line = [](const std::string& title, text::Time played) {
    return "#EXTVDJ:<lastplaytime>" + std::to_string(played.sec) + "</lastplaytime><title>" +
           title + "</title>\n";
  };
  const std::string playlist = "#EXTVDJ:<title>None</title>\n" + line("Seven", now + hours(-7)) +
                               line("Six", now + hours(-6)) + line("Five", now + hours(-5)) +
                               line("Later", now + hours(1)) + line("Past6", now + hours(-6) + std::chrono::seconds(-1));
  folder_.write("2025-03-01.m3u", playlist, now);
  const std::vector<Track> got = watcher_.Poll();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].PlayedAt, now);
  EXPECT_EQ(got[1].PlayedAt, now);
  EXPECT_EQ(got[2].PlayedAt, now + hours(-6));
  EXPECT_EQ(got[3].PlayedAt, now + hours(-5));
  EXPECT_EQ(got[4].PlayedAt, now + hours(1));
  EXPECT_EQ(got[5].PlayedAt, now);
}

// What the watcher must hand out, worked out the simple way: every poll parses the whole
// playlist (without a last line that lacks its line end, until the playlist has stayed the
// same for 10 s) and hands out the entries past the number already dealt with. When the part
// read before was rewritten, that number drops to what the playlist now holds.
class WholeFileModel {
 public:
  explicit WholeFileModel(text::Time day) : day_(day) {}

  // `written`: the playlist was written since the last poll (its modification time changed).
  std::vector<Track> poll(const std::string& text, text::Time now, bool written, bool replaced,
                          bool first) {
    if (written) changed_ = now;
    const bool rewritten = replaced || text.compare(0, complete_.size(), complete_) != 0;
    text_ = text;
    const std::string complete = text.substr(0, text.rfind('\n') + 1);
    const bool quiet = first || now - changed_ >= std::chrono::seconds(10);
    std::vector<Track> all = parseHistory(quiet ? text : complete, day_);
    complete_ = complete;
    std::vector<Track> out;
    if (!first && all.size() > seen_) out.assign(all.begin() + static_cast<ptrdiff_t>(seen_), all.end());
    seen_ = rewritten || first ? all.size() : std::max(seen_, all.size());
    for (Track& t : out) {
      if (!t.PlayedAt.isZero() && t.PlayedAt - now > hours(12)) {
        t.PlayedAt = t.PlayedAt + hours(-24);  // a day ahead: the day before
      }
      if (t.PlayedAt.isZero() || now - t.PlayedAt > hours(6)) t.PlayedAt = now;
    }
    return out;
  }

 private:
  text::Time day_;
  std::string text_;
  std::string complete_;
  text::Time changed_;
  size_t seen_ = 0;
};

std::string describe(const std::vector<Track>& tracks) {
  std::string out;
  for (const Track& t : tracks) {
    out += "[" + t.Title + "|" + t.Artist + "|" + std::to_string(t.PlayedAt.sec) + "]";
  }
  return out;
}

// A small playlist with every kind of line, CR LF and LF line ends, clock times across
// midnight, and a last line without its line end.
const std::string kSmall =
    "\xEF\xBB\xBF#EXTM3U\r\n"
    "#EXTVDJ:<time>23:50</time><artist>Ann</artist><title>One</title>\r\n"
    "D:\\Music\\One.mp3\r\n"
    "#EXTINF:200,Bo - Two\n"
    "\n"
    "D:\\Music\\Two.mp3\n"
    "#EXTVDJ:<time>0:05</time><remix>Dub</remix>\n"
    "D:\\Music\\Three.mp3\n"
    "#EXTVDJ:<lastplaytime>1740859000</lastplaytime>\n"
    "D:\\Sampler\\Horn.vdjsample\n"
    "#EXTVDJ:<lastplaytime>1740859100</lastplaytime><title>Four</title>";
// The same playlist written anew with other entries.
const std::string kOther =
    "#EXTVDJ:<time>21:00</time><artist>Cy</artist><title>Five</title>\n"
    "#EXTINF:1,Six\nD:\\Six.mp3\n"
    "#EXTVDJ:<title>Seven</title>\n";

// Runs the same writes and polls against a watcher and the model, and compares every poll.
class Lockstep {
 public:
  Lockstep(WatcherTest& test, size_t readPerPoll)
      : t_(test), watcher_(test.clock_, readPerPoll),
        model_(fileDay(test.folder_.at(kName), text::Time{})) {
    watcher_.folder = test.folder_.path();
  }

  static constexpr const char* kName = "2025-03-01.m3u";

  // The first poll, with the playlist there already. An empty one is read like one that
  // comes later.
  void start(const std::string& text) {
    put(text, t_.clock_.Now() + hours(-1));
    text_ = text;
    EXPECT_EQ(describe(watcher_.Poll()), "") << "first poll";
    model_.poll(text, t_.clock_.Now(), true, false, true);
  }

  // Three seconds later: the playlist is written (or replaced) as given, then polled.
  void write(const std::string& text, bool replace = false) {
    t_.clock_.Advance(std::chrono::seconds(3));
    if (replace) {
      t_.folder_.write("new.tmp", text, t_.clock_.Now());
      std::filesystem::rename(std::filesystem::path(t_.folder_.at("new.tmp")),
                              std::filesystem::path(t_.folder_.at(kName)));
    } else {
      put(text, t_.clock_.Now());
    }
    text_ = text;
    compare(true, replace);
  }

  // Some seconds later, unchanged.
  void wait(int seconds) {
    t_.clock_.Advance(std::chrono::seconds(seconds));
    compare(false, false);
  }

  HistoryWatcher& watcher() { return watcher_; }

 private:
  // Writes the playlist in place, as VirtualDJ does, cutting it only where it shrinks
  // (truncating on every write is also slow on some disks).
  void put(const std::string& text, text::Time modified) {
    const std::string path = t_.folder_.at(kName);
    {
      std::fstream f(std::filesystem::path(path), std::ios::in | std::ios::out | std::ios::binary);
      if (!f) f.open(std::filesystem::path(path), std::ios::out | std::ios::binary);
      ASSERT_TRUE(f) << path;
      f.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    if (std::filesystem::file_size(std::filesystem::path(path)) != text.size()) {
      std::filesystem::resize_file(std::filesystem::path(path), text.size());
    }
    TestFolder::setModified(path, modified);
  }

  void compare(bool written, bool replaced) {
    const std::vector<Track> want = model_.poll(text_, t_.clock_.Now(), written, replaced, false);
    const std::vector<Track> got = watcher_.Poll();
    EXPECT_EQ(describe(got), describe(want)) << "poll " << ++polls_;
  }

  WatcherTest& t_;
  HistoryWatcher watcher_;
  WholeFileModel model_;
  std::string text_;
  int polls_ = 0;
};

TEST_F(WatcherTest, ReadingOnGivesWhatTheWholeFileGives) {
  const struct {
    const char* name;
    void (*run)(Lockstep& s, size_t cut);
  } cases[] = {
      {"appended at the cut",
       [](Lockstep& s, size_t cut) {
         s.start("");
         s.write(kSmall.substr(0, cut));
         s.write(kSmall);
         s.wait(11);
       }},
      {"cut stays quiet, then the rest",
       [](Lockstep& s, size_t cut) {
         s.start("");
         s.write(kSmall.substr(0, cut));
         s.wait(3);
         s.wait(10);
         s.write(kSmall + "\n" + kOther);
         s.wait(11);
       }},
      {"there at the first poll up to the cut",
       [](Lockstep& s, size_t cut) {
         s.start(kSmall.substr(0, cut));
         s.write(kSmall);
         s.wait(11);
       }},
      {"truncated at the cut, then written again",
       [](Lockstep& s, size_t cut) {
         s.start("");
         s.write(kSmall + "\n");
         s.write(kSmall.substr(0, cut));
         s.wait(11);
         s.write(kSmall + "\n" + kOther);
       }},
      {"rewritten with other entries up to the cut",
       [](Lockstep& s, size_t cut) {
         s.start("");
         s.write(kSmall);
         s.wait(11);
         s.write(kOther.substr(0, std::min(cut, kOther.size())));
         s.write(kOther + kSmall);
         s.wait(11);
       }},
      {"replaced by another file",
       [](Lockstep& s, size_t cut) {
         s.start("");
         s.write(kSmall.substr(0, cut));
         s.write(kSmall.substr(0, cut) + "\n" + kOther, true);
         s.write(kOther, true);
       }},
  };
  for (const auto& c : cases) {
    for (size_t cut = 0; cut <= kSmall.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
      Lockstep steps(*this, HistoryWatcher::kReadPerPoll);
      c.run(steps, cut);
    }
  }
}

TEST_F(WatcherTest, AHalfWrittenLineWaitsForItsLineEnd) {
  EXPECT_TRUE(watcher_.Poll().empty());
  const std::string half = "#EXTVDJ:<title>Half</title><artist>Some Artist</artist>\n";
  writeLater("2025-03-01.m3u", half.substr(0, 45));
  EXPECT_TRUE(watcher_.Poll().empty());
  clock_.Advance(std::chrono::seconds(9));
  EXPECT_TRUE(watcher_.Poll().empty());
  // A path line that names an untitled entry, caught half-written too.
  const std::string path = "#EXTVDJ:<artist>Ann</artist>\nD:\\Music\\Part.mp3\n";
  writeLater("2025-03-01.m3u", half + path.substr(0, 39));
  std::vector<Track> got = watcher_.Poll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Title, "Half");
  EXPECT_EQ(got[0].Artist, "Some Artist");
  writeLater("2025-03-01.m3u", half + path);
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Part"});

  // A last line that never gets its line end is read once the playlist stays the same 10 s.
  writeLater("2025-03-01.m3u", half + path + "#EXTVDJ:<title>Last</title>");
  EXPECT_TRUE(watcher_.Poll().empty());
  clock_.Advance(std::chrono::seconds(9));  // 9 s since a poll saw it change
  EXPECT_TRUE(watcher_.Poll().empty());
  clock_.Advance(std::chrono::seconds(1));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Last"});
  clock_.Advance(std::chrono::seconds(3));
  EXPECT_TRUE(watcher_.Poll().empty());
  // Its line end comes after all: the same entry, not handed out again.
  writeLater("2025-03-01.m3u",
             half + path + "#EXTVDJ:<title>Last</title><artist>Bo</artist>\n"
             "#EXTVDJ:<title>Next</title>\n");
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Next"});
}

// Modification times that lie: a future-dated playlist and an old one touched during the night
// post nothing old, and today's playlist is read from where it stood.
TEST_F(WatcherTest, ModificationTimesThatLie) {
  folder_.write("2025-03-09.m3u", entries("Future", 0, 3, start_ + hours(-30)), start_ + hours(200));
  folder_.write("2025-02-20.m3u", entries("Old", 0, 4, start_ + hours(-300)), start_ + hours(-290));
  const std::string today = entries("Day", 0, 2, start_ + hours(-1));
  folder_.write("2025-03-01.m3u", today, start_ + hours(-1));
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_EQ(watcher_.file, folder_.at("2025-03-09.m3u"));  // the newest by its time, handled

  const std::string today3 = today + entries("Day", 2, 3, clock_.Now());
  writeLater("2025-03-01.m3u", today3);
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Day2"});
  EXPECT_EQ(watcher_.file, folder_.at("2025-03-01.m3u"));

  clock_.Advance(minutes(1));  // an editor saves the old playlist unchanged
  TestFolder::setModified(folder_.at("2025-02-20.m3u"), clock_.Now());
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_EQ(watcher_.file, folder_.at("2025-02-20.m3u"));
  EXPECT_TRUE(watcher_.Poll().empty());

  writeLater("2025-03-01.m3u", today3 + entries("Day", 3, 4, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Day3"});
  EXPECT_EQ(watcher_.seen, 4u);

  // The touched playlist grows after all: only what was added.
  clock_.Advance(minutes(1));
  folder_.write("2025-02-20.m3u",
                entries("Old", 0, 4, start_ + hours(-300)) + entries("Old", 4, 5, clock_.Now()),
                clock_.Now());
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Old4"});
}

TEST_F(WatcherTest, SkipToEndCountsWhatIsThereAsHandled) {
  const std::string day = entries("Day", 0, 2, start_);
  writeLater("2025-03-01.m3u", day);
  EXPECT_EQ(watcher_.Poll().size(), 2u);

  // Read live for a while: VirtualDJ logs two plays and starts a new day's playlist.
  const std::string more = day + entries("Day", 2, 4, clock_.Now());
  writeLater("2025-03-01.m3u", more + "#EXTVDJ:<title>Half");
  writeLater("2025-03-02.m3u", entries("Next", 0, 1, clock_.Now()));
  watcher_.SkipToEnd();
  EXPECT_TRUE(watcher_.Poll().empty());
  clock_.Advance(std::chrono::seconds(30));
  EXPECT_TRUE(watcher_.Poll().empty());

  // What comes after is read: the half line, once whole, and a further entry.
  writeLater("2025-03-01.m3u", more + "#EXTVDJ:<title>Half</title>\n");
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Half"});
  writeLater("2025-03-02.m3u", entries("Next", 0, 2, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Next1"});
}

// A poll reads a bounded amount and goes on at the next: the same entries in the end.
TEST_F(WatcherTest, AHugePlaylistIsReadOverSeveralPolls) {
  const std::string playlist = entries("T", 0, 300, start_);
  HistoryWatcher watcher(clock_, 1000);
  watcher.folder = folder_.path();
  EXPECT_TRUE(watcher.Poll().empty());
  writeLater("2025-03-01.m3u", playlist);
  std::vector<std::string> got;
  int polls = 0;
  for (; polls < 1000 && got.size() < 300; ++polls) {
    const std::vector<Track> some = watcher.Poll();
    EXPECT_LE(some.size(), 20u);
    for (const Track& t : some) got.push_back(t.Title);
  }
  EXPECT_EQ(got, titles(parseHistory(playlist, text::Time{})));
  EXPECT_GE(polls, static_cast<int>(playlist.size() / 1000));
  EXPECT_TRUE(watcher.Poll().empty());
}

TEST_F(WatcherTest, ALineOverTheLimitEndsTheReading) {
  EXPECT_TRUE(watcher_.Poll().empty());
  const std::string first = entries("A", 0, 1, clock_.Now());
  std::string longLine(kMaxPlaylistLine, 'x');
  writeLater("2025-03-01.m3u", first + longLine + "\n" + entries("B", 0, 1, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"A0"});
  writeLater("2025-03-01.m3u", first + longLine + "\n" + entries("B", 0, 2, clock_.Now()));
  EXPECT_TRUE(watcher_.Poll().empty());

  // A playlist with no line end at all gives nothing, however long it stays quiet.
  writeLater("2025-03-02.m3u", "#EXTVDJ:<title>C</title>" + std::string(2 * kMaxPlaylistLine, ' '));
  EXPECT_TRUE(watcher_.Poll().empty());
  clock_.Advance(std::chrono::seconds(20));
  EXPECT_TRUE(watcher_.Poll().empty());
}

TEST(NewestHistoryFile, PicksLatestPlaylist) {
  TestFolder folder;
  EXPECT_EQ(newestHistoryFile(folder.path()).path, "");
  EXPECT_EQ(newestHistoryFile(folder.at("absent")).path, "");

  const text::Time ten = local(2024, 5, 1, 10), eleven = local(2024, 5, 1, 11);
  folder.write("a.m3u", "", ten);
  folder.write("b.m3u", "", eleven);
  folder.write("z.m3u8", "", eleven + hours(1));
  folder.write("y.txt", "", eleven + hours(1));
  folder.makeFolder("c.m3u");  // modified now, later than every file here
  folder.makeFolder("2024");
  folder.write("2024/newer.m3u", "", eleven + hours(3));
  Candidate got = newestHistoryFile(folder.path());
  EXPECT_EQ(got.path, folder.at("b.m3u"));
  EXPECT_EQ(got.mod, eleven);

  folder.write("UPPER.M3U", "", eleven + hours(1));
  EXPECT_EQ(newestHistoryFile(folder.path()).path, folder.at("UPPER.M3U"));
  folder.write(".m3u", "", eleven + hours(2));
  EXPECT_EQ(newestHistoryFile(folder.path()).path, folder.at(".m3u"));

  // Of equal times, the first by name.
  folder.write("0.m3u", "", eleven + hours(2));
  EXPECT_EQ(newestHistoryFile(folder.path()).path, folder.at(".m3u"));
}

TEST(FileDay, Table) {
  const text::Time mod = local(2024, 6, 15, 13, 30);
  const struct {
    const char* path;
    text::Time want;
  } cases[] = {
      {"2024-05-01.m3u", local(2024, 5, 1)},
      {"D:\\VDJ\\History\\History 2024-05-01 (2).m3u", local(2024, 5, 1)},
      {"/home/dj/VirtualDJ/History/2024-05-01.m3u", local(2024, 5, 1)},
      {"2024-05-01 2023-01-01.m3u", local(2024, 5, 1)},
      {"2024-02-29.m3u", local(2024, 2, 29)},
      {"2024-05-01.M3U", mod},
      {"2024-02-30.m3u", mod},
      {"2023-02-29.m3u", mod},
      {"2024-13-01.m3u", mod},
      {"2024-02-30 2024-05-01.m3u", mod},  // only the first date counts
      {"set-2024-5-1.m3u", mod},
      {"2024-05-01\\other.m3u", mod},
      {"2024-05-01.m3u.bak", mod},
      {"x.m3u", mod},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fileDay(c.path, mod), c.want);
  }
}

TEST(BirthBefore, StrictlyEarlier) {
  const text::Time t = text::Time::fromUnix(1000);
  EXPECT_TRUE(birthBefore(platform::FileStatus{false, text::Time::fromUnix(999)}, t));
  EXPECT_FALSE(birthBefore(platform::FileStatus{false, t}, t));
  EXPECT_FALSE(birthBefore(platform::FileStatus{false, text::Time::fromUnix(1001)}, t));
}

}  // namespace
}  // namespace history
