#include "history/history_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "history/playlist_test_support.h"
#include "history/test_folder.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"
#include "testing/fake_time_zone.h"
#include "text/case.h"

namespace history {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// The zone of the fake clock, which the watcher reads: UTC.
const platform::FakeTimeZone kUtc;

// The local clock time on a day.
text::Time local(int year, int month, int day, int hour = 0, int minute = 0) {
  return kUtc.FromLocal(text::Civil{year, month, day, hour, minute, 0, 0});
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

std::vector<std::string> titles(const std::vector<music::Track>& tracks) {
  std::vector<std::string> out;
  for (const music::Track& t : tracks) out.push_back(t.Title);
  return out;
}

// A History folder on disk and a watcher on it, with a fake clock that starts at `start_`.
class WatcherTest : public ::testing::Test {
 public:
  WatcherTest() : clock_(start_), watcher_(env_) { watcher_.Follow(folder_.path()); }

  // Moves the clock on and writes the playlist, modified at the new time.
  void writeLater(const std::string& name, const std::string& data) {
    clock_.Advance(minutes(1));
    folder_.write(name, data, clock_.Now());
  }

  const text::Time start_ = text::Time::fromUnix(1740859445);
  TestFolder folder_;
  platform::FakeClock clock_;
  testing_support::FakeEnv env_{clock_};
  HistoryWatcher watcher_;
};

TEST_F(WatcherTest, OldPlaylistCountsAsHandled) {
  const std::string old = entries("Old", 0, 10, start_ + hours(-2));
  folder_.write("2025-03-01.m3u", old, start_ + hours(-1));
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_TRUE(watcher_.Begun());
  // Read to know its plays, which may stand for what live reading sees next.
  EXPECT_EQ(titles(watcher_.TakeHandled()), titles(parseHistory(old, start_, kUtc)));

  writeLater("2025-03-01.m3u", old + entries("Old", 10, 11, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Old10"});
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_TRUE(watcher_.TakeHandled().empty()) << "only the first look counts plays as handled";
}

TEST_F(WatcherTest, PlaylistCreatedAfterStartIsReturnedWhole) {
  EXPECT_TRUE(watcher_.Poll().empty());  // no playlist yet
  EXPECT_TRUE(watcher_.Begun());
  writeLater("2025-03-01.m3u", entries("New", 0, 3, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), (std::vector<std::string>{"New0", "New1", "New2"}));
  // The first poll stays the start: a playlist that turns up now, written after it, is news.
  folder_.write("2025-03-01 (2).m3u", entries("Later", 0, 1, start_),
                start_ + std::chrono::seconds(30));
  clock_.Advance(minutes(1));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Later0"});
}

// A drive that keeps file times to the whole second, or to two on FAT, rounded down: a playlist
// begun just after the first poll can read as modified just before it. It is news all the same.
TEST_F(WatcherTest, APlaylistBegunJustAfterTheFirstPollOnACoarseDrive) {
  clock_.Advance(std::chrono::milliseconds(1500));
  EXPECT_TRUE(watcher_.Poll().empty());  // the first poll, at start_ + 1.5 s: no playlist yet
  clock_.Advance(std::chrono::milliseconds(300));
  folder_.write("2025-03-01.m3u", entries("New", 0, 1, clock_.Now()), start_);
  clock_.Advance(std::chrono::seconds(3));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"New0"});
}

TEST_F(WatcherTest, NewDaysPlaylistReplacesTheOld) {
  folder_.write("2025-02-28.m3u", entries("Old", 0, 5, start_ + hours(-3)), start_ + hours(-2));
  EXPECT_TRUE(watcher_.Poll().empty());

  const std::string day2 = entries("Day", 0, 2, clock_.Now());
  writeLater("2025-03-01.m3u", day2);
  EXPECT_EQ(titles(watcher_.Poll()), (std::vector<std::string>{"Day0", "Day1"}));

  writeLater("2025-03-01.m3u", day2 + entries("Day", 2, 3, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Day2"});
}

// A playlist that shrank is read again from its start at once: what it still holds is known,
// what it holds anew is news.
TEST_F(WatcherTest, AShrunkenPlaylistIsReadAgainByItsPlays) {
  const std::string ten = entries("A", 0, 10, start_ + hours(-2));
  folder_.write("2025-03-01.m3u", ten, start_ + hours(-1));
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_EQ(watcher_.TakeHandled().size(), 10u);

  const std::string four = entries("A", 0, 4, start_ + hours(-2));
  writeLater("2025-03-01.m3u", four);
  EXPECT_TRUE(watcher_.Poll().empty());
  writeLater("2025-03-01.m3u", four + entries("A", 10, 11, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"A10"});

  // Written anew with other plays (the History folder deleted, a new playlist begun).
  writeLater("2025-03-01.m3u", entries("B", 0, 1, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"B0"});
  writeLater("2025-03-01.m3u",
             entries("B", 0, 1, clock_.Now() + minutes(-1)) + entries("B", 1, 2, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"B1"});
}

TEST_F(WatcherTest, DeletedNewestFallsBackToOlder) {
  folder_.write("2025-02-28.m3u", entries("Old", 0, 7, start_ + hours(-30)), start_ + hours(-20));
  EXPECT_TRUE(watcher_.Poll().empty());
  writeLater("2025-03-01.m3u", entries("New", 0, 2, clock_.Now()));
  EXPECT_EQ(watcher_.Poll().size(), 2u);

  std::filesystem::remove(std::filesystem::path(folder_.at("2025-03-01.m3u")));
  EXPECT_TRUE(watcher_.Poll().empty());
  writeLater("2025-02-28.m3u",
             entries("Old", 0, 7, start_ + hours(-30)) + entries("Old", 7, 8, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Old7"});
}

TEST_F(WatcherTest, MissingFolderReadsAsNothing) {
  watcher_.Follow(folder_.at("absent"));
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_TRUE(watcher_.Begun());
  EXPECT_TRUE(watcher_.TakeHandled().empty());
}

TEST_F(WatcherTest, AClockTimeOfTheDayBeforeInTheNewDaysPlaylistIsNotADayAhead) {
  ASSERT_TRUE(watcher_.Poll().empty());
  clock_.Advance(local(2025, 3, 2, 0, 1) - clock_.Now());
  folder_.write("2025-03-02.m3u",
                "#EXTVDJ:<time>23:59</time><title>Before</title>\n"
                "#EXTVDJ:<time>00:01</time><title>After</title>\n",
                clock_.Now());
  const std::vector<music::Track> got = watcher_.Poll();
  ASSERT_EQ(titles(got), (std::vector<std::string>{"Before", "After"}));
  EXPECT_EQ(got[0].PlayedAt, local(2025, 3, 2, 23, 59) + hours(-24));
  EXPECT_EQ(got[1].PlayedAt, local(2025, 3, 3, 0, 1) + hours(-24));
}

// Six hours into the run, a play time over 6 hours old becomes now; a play from over 6 hours
// before the run (an old playlist copied into the folder) is no news.
TEST_F(WatcherTest, StalePlayTimesBecomeNow) {
  EXPECT_TRUE(watcher_.Poll().empty());
  clock_.Advance(hours(10));
  const text::Time now = clock_.Now();
  const auto line = [](const std::string& title, text::Time played) {
    return "#EXTVDJ:<lastplaytime>" + std::to_string(played.sec) + "</lastplaytime><title>" +
           title + "</title>\n";
  };
  const std::string playlist =
      "#EXTVDJ:<title>None</title>\n" + line("Seven", now + hours(-7)) +
      line("Six", now + hours(-6)) + line("Five", now + hours(-5)) + line("Later", now + hours(1)) +
      line("Past6", now + hours(-6) + std::chrono::seconds(-1)) +
      line("Days", start_ + hours(-48)) + line("BeforeRun", start_ + hours(-6) + minutes(-1));
  folder_.write("2025-03-01.m3u", playlist, now);
  const std::vector<music::Track> got = watcher_.Poll();
  ASSERT_EQ(titles(got),
            (std::vector<std::string>{"None", "Seven", "Six", "Five", "Later", "Past6"}));
  EXPECT_EQ(got[0].PlayedAt, now);
  EXPECT_EQ(got[1].PlayedAt, now);
  EXPECT_EQ(got[2].PlayedAt, now + hours(-6));
  EXPECT_EQ(got[3].PlayedAt, now + hours(-5));
  EXPECT_EQ(got[4].PlayedAt, now + hours(1));
  EXPECT_EQ(got[5].PlayedAt, now);
  // Each says whether its time is its own: a time ahead of the clock is one too.
  std::vector<bool> own;
  for (const music::Track& t : got) own.push_back(t.ownTime);
  EXPECT_EQ(own, (std::vector<bool>{false, false, true, true, true, false}));
}

// What the watcher must hand out, worked out the simple way: every poll parses the whole
// playlist (without a last line that lacks its line end, until the playlist has stayed the
// same for 10 s; then that line is cut at its last whole character) and hands out the entries
// past the number already read, as far as their plays are not known yet. When the part read
// before was rewritten, every entry counts as not read. A play is known by its title, artist
// and anchor (its own play time, else that of the entry before, else the playlist's day) and
// how many entries with the same anchor were the same song before it. What the playlist held at
// the first poll is known: its complete lines, and its last line too if the playlist is still
// the same 10 s later. A play with a time of its own over 6 hours before the first poll is
// no news. Read again from its start, an entry where the reading before had one is also known
// when it has a time of its own and stands where a play with a time once stood (the same anchor,
// the same anchor before, as many entries before it at that anchor), or when it has none and
// its song (A to Z in any case) comes in the reading before, in order, at most 32 entries after
// the last one found.
class WholeFileModel {
 public:
  explicit WholeFileModel(text::Time day) : day_(day) {}

  // `written`: the playlist was written since the last poll (its modification time changed).
  std::vector<music::Track> poll(const std::string& text, text::Time now, bool written,
                                 bool replaced, bool first) {
    if (written || first) changed_ = now;
    if (first) first_ = text;
    if (first) start_ = now;
    if (replaced || text.compare(0, complete_.size(), complete_) != 0) read_ = 0;
    const std::string complete = text.substr(0, text.rfind('\n') + 1);
    complete_ = complete;
    const bool quiet = now - changed_ >= std::chrono::seconds(10);
    const std::string tail = text.substr(complete.size());
    std::vector<music::Track> all =
        parseHistory(quiet ? complete + std::string(wholeCharacters(tail)) : complete, day_, kUtc);
    for (music::Track& t : all) {
      if (!t.PlayedAt.isZero() && t.PlayedAt - now > hours(12)) {
        t.PlayedAt = t.PlayedAt + hours(-24);  // a day ahead: the day before
      }
    }
    const std::vector<Key> keys = keysOf(all);
    const bool handled = first || (quiet && text == first_);
    std::vector<music::Track> out;
    for (size_t i = read_; i < all.size(); ++i) {
      if (i == 0) {
        if (songs_.size() >= before_.size()) before_ = songs_;
        songs_.clear();
        found_ = 0;
      }
      const std::string song =
          text::asciiLowerText(all[i].Title) + "|" + text::asciiLowerText(all[i].Artist);
      bool songThere = false;
      for (size_t k = found_; k < before_.size() && k < found_ + 32; ++k) {
        if (before_[k] == song) {
          songThere = true;
          found_ = k + 1;
          break;
        }
      }
      const bool again = i < before_.size();
      songs_.push_back(song);
      if (!before_.empty() && i + 1 >= before_.size()) before_.clear();
      const bool timed = !all[i].PlayedAt.isZero();
      const bool placeKnown = timed && !places_.insert(keys[i].place).second;
      bool known = !known_.insert(keys[i].play).second;
      if (!known && again) known = timed ? placeKnown : songThere;
      const bool beforeTheRun = timed && start_ - all[i].PlayedAt > hours(6);
      if (!known && !handled && !beforeTheRun) out.push_back(all[i]);
    }
    read_ = std::max(read_, all.size());
    for (music::Track& t : out) {
      if (t.PlayedAt.isZero() || now - t.PlayedAt > hours(6)) t.PlayedAt = now;
    }
    return out;
  }

 private:
  struct Key {
    std::string play;   // song, anchor, repeat
    std::string place;  // anchor before, anchor, entries before at the anchor
  };

  std::vector<Key> keysOf(const std::vector<music::Track>& all) const {
    std::vector<Key> keys;
    text::Time anchor = day_, before;
    std::map<std::string, int> sameAnchor;
    int atAnchor = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      const music::Track& t = all[i];
      if (!t.PlayedAt.isZero() && t.PlayedAt != anchor) {
        before = anchor;
        anchor = t.PlayedAt;
        sameAnchor.clear();
        atAnchor = 0;
      } else if (i > 0) {
        ++atAnchor;
      }
      if (i == 0) before = text::Time{};
      const std::string song = t.Title + "|" + t.Artist;
      keys.push_back(
          {song + "@" + std::to_string(anchor.sec) + "#" + std::to_string(sameAnchor[song]++),
           std::to_string(before.sec) + "@" + std::to_string(anchor.sec) + "#" +
               std::to_string(atAnchor)});
    }
    return keys;
  }

  text::Time day_;
  text::Time start_;
  std::string first_;
  std::string complete_;
  text::Time changed_;
  size_t read_ = 0;
  std::set<std::string> known_;
  std::set<std::string> places_;
  std::vector<std::string> songs_;   // of the reading from the start, in order
  std::vector<std::string> before_;  // of the reading before, while it is read again
  size_t found_ = 0;
};

std::string describe(const std::vector<music::Track>& tracks) {
  std::string out;
  for (const music::Track& t : tracks) {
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
      : t_(test),
        watcher_(test.env_, readPerPoll),
        model_(fileDay(test.folder_.at(kName), text::Time{}, kUtc)) {
    watcher_.Follow(test.folder_.path());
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
    const std::vector<music::Track> want =
        model_.poll(text_, t_.clock_.Now(), written, replaced, false);
    const std::vector<music::Track> got = watcher_.Poll();
    ++polls_;
    EXPECT_EQ(describe(got), describe(want)) << "poll " << polls_;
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
  std::vector<music::Track> got = watcher_.Poll();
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
  writeLater("2025-03-01.m3u", half + path +
                                   "#EXTVDJ:<title>Last</title><artist>Bo</artist>\n"
                                   "#EXTVDJ:<title>Next</title>\n");
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Next"});
}

// Modification times that lie: a future-dated playlist and an old one touched during the night
// post nothing old, and today's playlist is read from where it stood.
TEST_F(WatcherTest, ModificationTimesThatLie) {
  folder_.write("2025-03-09.m3u", entries("Future", 0, 3, start_ + hours(-30)),
                start_ + hours(200));
  folder_.write("2025-02-20.m3u", entries("Old", 0, 4, start_ + hours(-300)), start_ + hours(-290));
  const std::string today = entries("Day", 0, 2, start_ + hours(-1));
  folder_.write("2025-03-01.m3u", today, start_ + hours(-1));
  EXPECT_TRUE(watcher_.Poll().empty());

  const std::string today3 = today + entries("Day", 2, 3, clock_.Now());
  writeLater("2025-03-01.m3u", today3);
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Day2"});

  clock_.Advance(minutes(1));  // an editor saves the old playlist unchanged
  TestFolder::setModified(folder_.at("2025-02-20.m3u"), clock_.Now());
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_TRUE(watcher_.Poll().empty());

  writeLater("2025-03-01.m3u", today3 + entries("Day", 3, 4, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Day3"});

  // The touched playlist grows after all: only what was added.
  clock_.Advance(minutes(1));
  folder_.write("2025-02-20.m3u",
                entries("Old", 0, 4, start_ + hours(-300)) + entries("Old", 4, 5, clock_.Now()),
                clock_.Now());
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Old4"});
}

// A poll reads a bounded amount (and the rest of the line it is in) and goes on at the next:
// the same entries in the end.
TEST_F(WatcherTest, AHugePlaylistIsReadOverSeveralPolls) {
  const std::string playlist = entries("T", 0, 300, start_);
  HistoryWatcher watcher(env_, 1000);
  watcher.Follow(folder_.path());
  EXPECT_TRUE(watcher.Poll().empty());
  writeLater("2025-03-01.m3u", playlist);
  std::vector<std::string> got;
  int polls = 0;
  for (; polls < 1000 && got.size() < 300; ++polls) {
    const std::vector<music::Track> some = watcher.Poll();
    EXPECT_LE(some.size(), 20u);
    for (const music::Track& t : some) got.push_back(t.Title);
  }
  EXPECT_EQ(got, titles(parseHistory(playlist, text::Time{}, kUtc)));
  EXPECT_GE(polls, static_cast<int>(playlist.size() / (1000 + 100)));  // lines of 100 bytes at most
  EXPECT_TRUE(watcher.Poll().empty());
}

// A line too long to read is skipped up to its line end and told once; the plays after it
// are read, also when the line takes several polls to get through.
TEST_F(WatcherTest, ALineOverTheLimitIsSkippedAndToldOnce) {
  const std::string longLine(kMaxPlaylistLine, 'x');
  for (const size_t readPerPoll : {HistoryWatcher::kReadPerPoll, size_t{100000}}) {
    SCOPED_TRACE(readPerPoll);
    TestFolder folder;
    HistoryWatcher watcher(env_, readPerPoll);
    watcher.Follow(folder.path());
    EXPECT_TRUE(watcher.Poll().empty());
    const auto pollAll = [&] {
      std::vector<std::string> got;
      for (int i = 0; i < 100; ++i) {
        clock_.Advance(std::chrono::seconds(3));
        for (const music::Track& t : watcher.Poll()) got.push_back(t.Title);
      }
      return got;
    };
    const std::string path = folder.at("2025-03-01.m3u");
    clock_.Advance(minutes(1));
    const std::string text = entries("A", 0, 1, clock_.Now()) + longLine + "\n" + longLine +
                             longLine + "\n" + entries("B", 0, 1, clock_.Now());
    folder.write("2025-03-01.m3u", text, clock_.Now());
    EXPECT_EQ(pollAll(), (std::vector<std::string>{"A0", "B0"}));
    EXPECT_EQ(watcher.TakeSkippedLines(), (std::vector<std::string>{path, path}));
    EXPECT_TRUE(watcher.TakeSkippedLines().empty());

    // Read again from the start (another file now): the same lines are not told again.
    folder.write("new.tmp", text + entries("B", 1, 2, clock_.Now()), clock_.Now());
    std::filesystem::rename(std::filesystem::path(folder.at("new.tmp")),
                            std::filesystem::path(path));
    EXPECT_EQ(pollAll(), std::vector<std::string>{"B1"});
    EXPECT_TRUE(watcher.TakeSkippedLines().empty());

    // A playlist with no line end at all gives nothing, however long it stays quiet.
    clock_.Advance(minutes(1));
    folder.write("2025-03-02.m3u", "#EXTVDJ:<title>C</title>" + longLine, clock_.Now());
    EXPECT_TRUE(pollAll().empty());
    EXPECT_EQ(watcher.TakeSkippedLines(), std::vector<std::string>{folder.at("2025-03-02.m3u")});
  }
}

void renameFile(const std::string& from, const std::string& to) {
  std::filesystem::rename(std::filesystem::path(from), std::filesystem::path(to));
}

// A playlist missing from a listing keeps what the watcher knows of it: back unchanged, it goes
// on where it stood, and plays logged before the start stay handled; back as another file, its
// entries count by position.
TEST_F(WatcherTest, APlaylistThatDropsOutOfAListingKeepsItsPlace) {
  const std::string week = entries("Week", 0, 6, start_ + hours(-170));
  folder_.write("2025-02-22.m3u", week, start_ + hours(-160));
  const std::string today = entries("Day", 0, 4, start_ + hours(-1));
  folder_.write("2025-03-01.m3u", today, start_ + hours(-1));
  const std::string path = folder_.at("2025-03-01.m3u"), away = folder_.at("away.tmp");
  EXPECT_TRUE(watcher_.Poll().empty());

  // Renamed away for one poll and back, unchanged.
  renameFile(path, away);
  clock_.Advance(std::chrono::seconds(3));
  EXPECT_TRUE(watcher_.Poll().empty());
  renameFile(away, path);
  clock_.Advance(std::chrono::seconds(3));
  EXPECT_TRUE(watcher_.Poll().empty());
  const std::string today5 = today + entries("Day", 4, 5, clock_.Now());
  writeLater("2025-03-01.m3u", today5);
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Day4"});

  // Away while VirtualDJ logs a play, back as it was before: the play is read.
  renameFile(path, away);
  clock_.Advance(std::chrono::seconds(3));
  EXPECT_TRUE(watcher_.Poll().empty());
  const std::string today6 = today5 + entries("Day", 5, 6, clock_.Now());
  folder_.write("away.tmp", today6, clock_.Now());
  renameFile(away, path);
  clock_.Advance(std::chrono::seconds(3));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Day5"});

  // Deleted, and back a moment later as another file (a sync client), one play longer.
  std::filesystem::remove(std::filesystem::path(path));
  clock_.Advance(std::chrono::seconds(3));
  EXPECT_TRUE(watcher_.Poll().empty());
  writeLater("2025-03-01.m3u", today6 + entries("Day", 6, 7, clock_.Now()));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Day6"});
  clock_.Advance(std::chrono::seconds(30));
  EXPECT_TRUE(watcher_.Poll().empty());

  // Last week's playlist, never read, away and back as another file: nothing of it is new.
  folder_.write("week.tmp", week, clock_.Now());
  renameFile(folder_.at("week.tmp"), folder_.at("2025-02-22.m3u"));
  clock_.Advance(std::chrono::seconds(3));
  EXPECT_TRUE(watcher_.Poll().empty());
  clock_.Advance(std::chrono::seconds(30));
  EXPECT_TRUE(watcher_.Poll().empty());
}

// The first look hands out the newest entry whose song may still be playing, with its own time:
// the DJ started the program in the middle of a track.
TEST_F(WatcherTest, TheTrackOnAirAtTheStart) {
  const auto line = [&](const std::string& title, minutes ago, const std::string& length) {
    return "#EXTVDJ:<lastplaytime>" + std::to_string((start_ + ago).sec) +
           "</lastplaytime><title>" + title + "</title>" +
           (length.empty() ? "" : "<songlength>" + length + "</songlength>") + "\n";
  };
  const struct {
    const char* name;
    std::string text;
    hours modifiedAgo;
    std::vector<std::string> want;
  } cases[] = {
      {"its length not yet past",
       line("A", minutes(-9), "") + line("B", minutes(-4), "300.5"),
       hours(0),
       {"B"}},
      {"its length past",
       line("A", minutes(-9), "") + line("B", minutes(-6), "300.5"),
       hours(0),
       {}},
      {"no length, logged in the last ten minutes", line("A", minutes(-9), ""), hours(0), {"A"}},
      {"no length, logged longer ago", line("A", minutes(-11), ""), hours(0), {}},
      {"a long track", line("A", minutes(-25), "1800"), hours(0), {"A"}},
      {"only the newest entry",
       line("A", minutes(-2), "600") + line("B", minutes(-1), "30"),
       hours(0),
       {}},
      {"no time of its own", "#EXTVDJ:<title>A</title>\n", hours(0), {}},
      {"a time ahead of the clock", line("A", minutes(2), ""), hours(0), {}},
      {"a playlist not written for hours", line("A", minutes(-5), ""), hours(7), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    HistoryWatcher watcher(env_);
    watcher.Follow(folder.path());
    folder.write("2025-03-01.m3u", c.text, start_ + -c.modifiedAgo + minutes(-1));
    const std::vector<music::Track> got = watcher.Poll();
    EXPECT_EQ(titles(got), c.want);
    if (!got.empty()) {
      EXPECT_LT(got[0].PlayedAt, start_);  // its own time
      EXPECT_TRUE(got[0].ownTime);
    }
    // Not handed out again, and not among the handled plays either.
    clock_.Advance(std::chrono::seconds(3));
    EXPECT_TRUE(watcher.Poll().empty());
    for (const music::Track& t : watcher.TakeHandled()) {
      EXPECT_TRUE(c.want.empty() || t.Title != c.want[0]);
    }
  }
}

// Of two playlists written lately, the entry with the latest time is the one on air.
TEST_F(WatcherTest, TheTrackOnAirAtTheStartOfTwoPlaylists) {
  const auto line = [&](const std::string& title, minutes ago) {
    return "#EXTVDJ:<lastplaytime>" + std::to_string((start_ + ago).sec) +
           "</lastplaytime><title>" + title + "</title>\n";
  };
  folder_.write("2025-03-01.m3u", line("Late", minutes(-2)), start_ + minutes(-2));
  folder_.write("2025-03-01 (2).m3u", line("Early", minutes(-5)), start_ + minutes(-1));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Late"});
}

// Tonight's playlist renamed, copied, or lost with its folder: a play is handed out once,
// whatever name or file it is read from, and every play logged anew is handed out.
TEST_F(WatcherTest, APlayIsHandedOutOnceWhateverHappensToTheFiles) {
  const struct {
    const char* name;
    void (*fault)(TestFolder& folder, const std::string& tonight, text::Time now);
    bool timedOnly;  // an entry without a time of its own cannot tell it is old
  } cases[] = {
      {"renamed, and a fresh playlist begun",
       [](TestFolder& folder, const std::string&, text::Time) {
         renameFile(folder.at("2025-03-01.m3u"), folder.at("2025-03-01 Club Night.m3u"));
       },
       false},
      {"the History folder deleted and made again",
       [](TestFolder& folder, const std::string&, text::Time) {
         std::filesystem::remove_all(std::filesystem::path(folder.path()));
         std::filesystem::create_directories(std::filesystem::path(folder.path()));
       },
       false},
      {"copied as Explorer names a copy",
       [](TestFolder& folder, const std::string& tonight, text::Time now) {
         folder.write("2025-03-01 - Copy.m3u", tonight, now);
         std::filesystem::remove(std::filesystem::path(folder.at("2025-03-01.m3u")));
       },
       false},
      {"an old playlist restored beside it",
       [](TestFolder& folder, const std::string&, text::Time now) {
         folder.write("2025-02-20.m3u", entries("Old", 0, 5, now + hours(-240)), now);
         std::filesystem::remove(std::filesystem::path(folder.at("2025-03-01.m3u")));
       },
       true},
  };
  for (const auto& c : cases) {
    for (const bool timed : {true, false}) {
      if (c.timedOnly && !timed) continue;
      SCOPED_TRACE(std::string(c.name) + (timed ? "" : ", without times"));
      const auto play = [&](const std::string& title, text::Time at) {
        return timed ? "#EXTVDJ:<lastplaytime>" + std::to_string(at.sec) +
                           "</lastplaytime><title>" + title + "</title>\n"
                     : "#EXTVDJ:<title>" + title + "</title>\n";
      };
      TestFolder folder;
      HistoryWatcher watcher(env_);
      watcher.Follow(folder.path());
      std::vector<std::string> got;
      const auto poll = [&](std::chrono::seconds later) {
        clock_.Advance(later);
        for (const music::Track& t : watcher.Poll()) got.push_back(t.Title);
      };
      // Over before the start: not on air then.
      std::string tonight = play("A0", clock_.Now() + minutes(-12));
      folder.write("2025-03-01.m3u", tonight, clock_.Now() + minutes(-12));
      poll(std::chrono::seconds(0));
      for (const std::string title : {"B1", "B2"}) {
        tonight += play(title, clock_.Now());
        folder.write("2025-03-01.m3u", tonight, clock_.Now());
        poll(std::chrono::seconds(3));
        poll(std::chrono::seconds(25));
      }
      c.fault(folder, tonight, clock_.Now());
      poll(std::chrono::seconds(3));
      poll(std::chrono::seconds(3));
      // VirtualDJ's next lines start a fresh playlist, 25 s apart.
      std::string fresh;
      for (const std::string title : {"C1", "C2"}) {
        fresh += play(title, clock_.Now());
        folder.write("2025-03-01.m3u", fresh, clock_.Now());
        poll(std::chrono::seconds(3));
        poll(std::chrono::seconds(25));
      }
      EXPECT_EQ(got, (std::vector<std::string>{"B1", "B2", "C1", "C2"}));
    }
  }
}

// A playlist that vanishes between the listing and its reading (a sync client putting another
// file in its place) gives nothing at that poll; the play it held is read once it is back, even
// when it is back unchanged, and nothing is read twice.
TEST_F(WatcherTest, APlaylistThatVanishesBeforeItIsReadIsReadWhenBack) {
  const std::string today = entries("Day", 0, 3, start_ + hours(-1));
  folder_.write("2025-03-01.m3u", today, start_ + hours(-1));
  EXPECT_TRUE(watcher_.Poll().empty());

  const std::string today4 = today + entries("Day", 3, 4, clock_.Now());
  writeLater("2025-03-01.m3u", today4);
  env_.vanishing.insert(folder_.at("2025-03-01.m3u"));
  EXPECT_TRUE(watcher_.Poll().empty());
  EXPECT_TRUE(env_.vanishing.empty()) << "the poll read no playlist";

  folder_.write("2025-03-01.m3u", today4, clock_.Now());  // the same bytes and time
  clock_.Advance(std::chrono::seconds(3));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Day3"});
  clock_.Advance(std::chrono::seconds(30));
  EXPECT_TRUE(watcher_.Poll().empty());
}

// A playlist caught in the middle of being written again: a poll that lands inside the rewrite
// changes nothing; it is taken as shorter only once it has stayed the same for 10 s.
TEST_F(WatcherTest, APollInsideARewriteChangesNothing) {
  const std::string five = entries("A", 0, 5, start_);
  const struct {
    const char* name;
    std::vector<std::string> steps;  // what the playlist holds at each poll after the first
  } cases[] = {
      {"truncated, then written again", {"", five}},
      {"truncated, then written again in pieces",
       {"", five.substr(0, 150), five.substr(0, 300), five}},
      {"written again with CR LF line ends", {[&] {
         std::string crlf;
         for (char c : five) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return crlf;
       }()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    HistoryWatcher watcher(env_);
    watcher.Follow(folder.path());
    EXPECT_TRUE(watcher.Poll().empty());
    clock_.Advance(std::chrono::seconds(3));
    folder.write("2025-03-01.m3u", five, clock_.Now());
    EXPECT_EQ(watcher.Poll().size(), 5u);
    for (const std::string& step : c.steps) {
      clock_.Advance(std::chrono::seconds(3));
      folder.write("2025-03-01.m3u", step, clock_.Now());
      EXPECT_TRUE(watcher.Poll().empty());
    }
    clock_.Advance(std::chrono::seconds(20));
    EXPECT_TRUE(watcher.Poll().empty());
    clock_.Advance(std::chrono::seconds(3));
    folder.write("2025-03-01.m3u", c.steps.back() + entries("A", 5, 6, start_), clock_.Now());
    EXPECT_EQ(titles(watcher.Poll()), std::vector<std::string>{"A5"});
  }
}

// What the first look counts as handled is counted in entries: an old playlist saved again
// by an editor with other line ends, in place or by replacing it, posts nothing old.
TEST_F(WatcherTest, AnOldPlaylistSavedWithOtherLineEndsPostsNothingOld) {
  std::string lf = entries("Old", 0, 8, start_ + hours(-170));
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const bool replace : {false, true}) {
    for (const bool toCrlf : {true, false}) {
      SCOPED_TRACE(std::string(replace ? "replaced" : "in place") +
                   (toCrlf ? ", to CR LF" : ", to LF"));
      TestFolder folder;
      folder.write("2025-02-22.m3u", toCrlf ? lf : crlf, start_ + hours(-160));
      folder.write("2025-03-01.m3u", entries("Day", 0, 2, start_ + hours(-1)), start_ + hours(-1));
      HistoryWatcher watcher(env_);
      watcher.Follow(folder.path());
      EXPECT_TRUE(watcher.Poll().empty());
      clock_.Advance(minutes(1));
      const std::string saved = toCrlf ? crlf : lf;
      if (replace) {
        folder.write("new.tmp", saved, clock_.Now());
        renameFile(folder.at("new.tmp"), folder.at("2025-02-22.m3u"));
      } else {
        folder.write("2025-02-22.m3u", saved, clock_.Now());
      }
      EXPECT_TRUE(watcher.Poll().empty());
      clock_.Advance(std::chrono::seconds(11));
      EXPECT_TRUE(watcher.Poll().empty());
      clock_.Advance(minutes(1));
      folder.write("2025-02-22.m3u", saved + entries("Old", 8, 9, clock_.Now()), clock_.Now());
      EXPECT_EQ(titles(watcher.Poll()), std::vector<std::string>{"Old8"});
    }
  }
}

// A line half-written when the program starts is posted once its line end comes, in the
// followed playlist and in another; one that only stays the same is what the first look saw.
TEST_F(WatcherTest, ALineHalfWrittenAtTheStart) {
  const std::string done = entries("Day", 0, 3, start_ + hours(-1));
  const std::string half = "#EXTVDJ:<title>Half</title><artist>Ann</ar";
  const std::string whole = "#EXTVDJ:<title>Half</title><artist>Ann</artist>\n";
  for (const bool followed : {true, false}) {
    SCOPED_TRACE(followed ? "followed" : "not followed");
    TestFolder folder;
    folder.write("2025-03-01.m3u", done + half, start_ + std::chrono::seconds(-1));
    if (!followed) folder.write("2025-03-05.m3u", "", start_ + hours(100));
    HistoryWatcher watcher(env_);
    watcher.Follow(folder.path());
    EXPECT_TRUE(watcher.Poll().empty());
    clock_.Advance(std::chrono::seconds(3));
    EXPECT_TRUE(watcher.Poll().empty());
    clock_.Advance(std::chrono::seconds(3));
    folder.write("2025-03-01.m3u", done + whole, clock_.Now());
    const std::vector<music::Track> got = watcher.Poll();
    ASSERT_EQ(titles(got), std::vector<std::string>{"Half"});
    EXPECT_EQ(got[0].Artist, "Ann");
  }

  // Still half-written after 10 s: a line left over, handled with the rest.
  TestFolder folder;
  folder.write("2025-03-01.m3u", done + "#EXTVDJ:<title>Left</title>", start_ + hours(-1));
  HistoryWatcher watcher(env_);
  watcher.Follow(folder.path());
  EXPECT_TRUE(watcher.Poll().empty());
  clock_.Advance(std::chrono::seconds(30));
  EXPECT_TRUE(watcher.Poll().empty());
  // Its line end comes later: the same entry, no news; what follows is.
  clock_.Advance(minutes(1));
  const std::string left = done + "#EXTVDJ:<title>Left</title>\n";
  folder.write("2025-03-01.m3u", left, clock_.Now());
  EXPECT_TRUE(watcher.Poll().empty());
  clock_.Advance(minutes(1));
  folder.write("2025-03-01.m3u", left + entries("Day", 3, 4, clock_.Now()), clock_.Now());
  EXPECT_EQ(titles(watcher.Poll()), std::vector<std::string>{"Day3"});
}

// A last line read after its 10 s of quiet is cut at its last whole character: a stall inside
// "é" does not turn the line into Windows-1252.
TEST_F(WatcherTest, AStalledLineIsCutAtItsLastWholeCharacter) {
  EXPECT_TRUE(watcher_.Poll().empty());
  const std::string line =
      "#EXTVDJ:<title>Caf\xC3\xA9</title><artist>Zo\xC3\xA9</artist><x>\xC3\xA9";
  writeLater("2025-03-01.m3u", line.substr(0, line.size() - 1));
  EXPECT_TRUE(watcher_.Poll().empty());
  clock_.Advance(std::chrono::seconds(10));
  const std::vector<music::Track> got = watcher_.Poll();
  ASSERT_EQ(titles(got), std::vector<std::string>{"Caf\xC3\xA9"});
  EXPECT_EQ(got[0].Artist, "Zo\xC3\xA9");
  writeLater("2025-03-01.m3u", line + "\n");
  EXPECT_TRUE(watcher_.Poll().empty());
}

// Every playlist that changed is read in the same poll, in the order of the changes.
TEST_F(WatcherTest, EveryPlaylistThatChangedIsReadInOnePoll) {
  const std::string a = entries("A", 0, 2, start_ + hours(-1));
  const std::string b = entries("B", 0, 2, start_ + hours(-1));
  folder_.write("a.m3u", a, start_ + hours(-1));
  folder_.write("b.m3u", b, start_ + hours(-1));
  EXPECT_TRUE(watcher_.Poll().empty());

  clock_.Advance(minutes(1));
  folder_.write("b.m3u", b + entries("B", 2, 3, clock_.Now()), clock_.Now());
  folder_.write("a.m3u", a + entries("A", 2, 4, clock_.Now()),
                clock_.Now() + std::chrono::seconds(1));
  EXPECT_EQ(titles(watcher_.Poll()), (std::vector<std::string>{"B2", "A2", "A3"}));

  clock_.Advance(minutes(1));
  folder_.write("a.m3u", a + entries("A", 2, 5, clock_.Now()), clock_.Now());
  folder_.write("b.m3u", b + entries("B", 2, 4, clock_.Now()),
                clock_.Now() + std::chrono::seconds(1));
  EXPECT_EQ(titles(watcher_.Poll()), (std::vector<std::string>{"A4", "B3"}));
  clock_.Advance(std::chrono::seconds(3));
  EXPECT_TRUE(watcher_.Poll().empty());
}

// The quiet time runs on the steady clock: the computer's clock set back an hour does not
// stretch it, set on a day does not cut it short.
TEST_F(WatcherTest, SettingTheComputersClockMovesNoWait) {
  EXPECT_TRUE(watcher_.Poll().empty());
  std::string text = entries("A", 0, 6, clock_.Now());
  writeLater("2025-03-01.m3u", text);
  EXPECT_EQ(watcher_.Poll().size(), 6u);
  for (const auto jump : {hours(-1), hours(24)}) {
    SCOPED_TRACE(jump.count());
    text += "#EXTVDJ:<title>Half" + std::to_string(jump.count()) + "</title>";
    writeLater("2025-03-01.m3u", text);
    EXPECT_TRUE(watcher_.Poll().empty());
    clock_.SetTimeOfDay(clock_.Now() + jump);
    clock_.Advance(std::chrono::seconds(9));
    EXPECT_TRUE(watcher_.Poll().empty());
    clock_.Advance(std::chrono::seconds(1));
    EXPECT_EQ(watcher_.Poll().size(), 1u);
    text += "\n";
  }
  // A playlist that shrank is taken as shorter after 10 s of steady time.
  writeLater("2025-03-01.m3u", entries("A", 0, 2, start_));
  EXPECT_TRUE(watcher_.Poll().empty());
  clock_.SetTimeOfDay(clock_.Now() + hours(-1));
  clock_.Advance(std::chrono::seconds(10));
  EXPECT_TRUE(watcher_.Poll().empty());

  // Set back two days: what VirtualDJ logs now is news, though long before the first poll.
  clock_.SetTimeOfDay(clock_.Now() + hours(-48));
  writeLater("2025-03-01.m3u",
             entries("A", 0, 2, start_) + entries("Back", 2, 3, clock_.Now() + minutes(-2)));
  EXPECT_EQ(titles(watcher_.Poll()), std::vector<std::string>{"Back2"});
}

// The newest playlist of the folder: a ".m3u" file (the ending in any letter case) of the
// folder itself, by modification time; of equal times, the first by name. The watcher follows
// the same one at its first look: of playlists not written for a day, it alone is read, and
// its last entry, without a time of its own, is the play that may still stand for what live
// reading sees.
TEST_F(WatcherTest, TheNewestPlaylist) {
  const auto newest = [&](const std::string& want) {
    EXPECT_EQ(newestHistoryFile(env_, folder_.path()).path, want);
    HistoryWatcher watcher(env_);
    watcher.Follow(folder_.path());
    EXPECT_TRUE(watcher.Poll().empty());
    std::vector<std::string> read;
    if (!want.empty()) read.push_back(std::filesystem::path(want).filename().string());
    EXPECT_EQ(titles(watcher.TakeHandled()), read) << "followed at the first look";
  };
  // A playlist whose one entry is titled with its name.
  const auto write = [&](const std::string& name, text::Time modified) {
    const std::string title = std::filesystem::path(name).filename().string();
    folder_.write(name, "#EXTVDJ:<title>" + title + "</title>\n", modified);
  };
  newest("");
  EXPECT_EQ(newestHistoryFile(env_, folder_.at("absent")).path, "");

  const text::Time ten = local(2024, 5, 1, 10), eleven = local(2024, 5, 1, 11);
  write("a.m3u", ten);
  write("b.m3u", eleven);
  write("z.m3u8", eleven + hours(1));
  write("y.txt", eleven + hours(1));
  folder_.makeFolder("c.m3u");  // modified now, later than every file here
  folder_.makeFolder("2024");
  write("2024/newer.m3u", eleven + hours(3));
  newest(folder_.at("b.m3u"));
  EXPECT_EQ(newestHistoryFile(env_, folder_.path()).modified, eleven);

  write("UPPER.M3U", eleven + hours(1));
  newest(folder_.at("UPPER.M3U"));
  write(".m3u", eleven + hours(2));
  newest(folder_.at(".m3u"));
  write("0.m3u", eleven + hours(2));
  newest(folder_.at(".m3u"));
}

// The laptop sleeps past midnight: the clock jumps two hours on, and VirtualDJ's next play
// begins the new day's playlist, whose modification time lags behind the clock, back before the
// first poll. Named for a day that began after the first poll, it was begun after it: its play
// is news, with a time of its own or a clock time only.
TEST_F(WatcherTest, MidnightAfterASleepWithFileTimesThatLag) {
  for (const bool timed : {true, false}) {
    SCOPED_TRACE(timed ? "timed" : "clock times only");
    platform::FakeClock clock(local(2025, 3, 1, 23, 25));
    testing_support::FakeEnv env{clock};
    TestFolder folder;
    const auto line = [&](const std::string& title) {
      const text::Civil at = kUtc.ToLocal(clock.Now());
      char time[8];
      std::snprintf(time, sizeof time, "%d:%02d", at.hour, at.minute);
      return (timed ? "#EXTVDJ:<lastplaytime>" + std::to_string(clock.Now().sec) + "</lastplaytime>"
                    : "#EXTVDJ:<time>" + std::string(time) + "</time>") +
             "<title>" + title + "</title>\n";
    };
    // Over before the start.
    std::string day1 = line("Before");
    clock.Advance(minutes(15));
    folder.write("2025-03-01.m3u", day1, clock.Now() + minutes(-14));
    HistoryWatcher watcher(env);
    watcher.Follow(folder.path());
    const text::Time start = clock.Now();
    std::vector<std::string> got;
    const auto poll = [&] {
      for (int i = 0; i < 5; ++i) {
        clock.Advance(std::chrono::seconds(3));
        for (const music::Track& t : watcher.Poll()) got.push_back(t.Title);
      }
    };
    poll();
    for (const std::string title : {"E1", "E2", "E3"}) {
      clock.Advance(minutes(2));
      day1 += line(title);
      folder.write("2025-03-01.m3u", day1, clock.Now());
      poll();
    }
    clock.SetTimeOfDay(clock.Now() + hours(2));  // 01:58 on the new day
    poll();
    clock.Advance(minutes(2));
    folder.write("2025-03-02.m3u", line("E4"), start + minutes(-10));
    poll();
    EXPECT_EQ(got, (std::vector<std::string>{"E1", "E2", "E3", "E4"}));
    // An old playlist restored beside it, from before the first poll, stays old.
    folder.write("2025-02-27.m3u", line("Old"), start + hours(-50));
    poll();
    EXPECT_EQ(got.size(), 4u);
  }
}

// Another History folder followed (VirtualDJ's drive back under another letter, VirtualDJ
// started again from there): its playlists are read as seen for the first time by a later look,
// whatever their names; the plays handled from the folder before are not handed out again, those
// logged there since are.
TEST_F(WatcherTest, AnotherFolderFollowedIsReadAsNew) {
  for (const bool copyTimeKept : {true, false}) {
    SCOPED_TRACE(copyTimeKept ? "copied with the times kept" : "copied with the time of the copy");
    TestFolder before, moved;
    HistoryWatcher watcher(env_);
    watcher.Follow(before.path());
    const std::string week = entries("Week", 0, 3, start_ + hours(-170));
    before.write("2025-02-22.m3u", week, start_ + hours(-160));
    const std::string tonight = "#EXTVDJ:<title>Intro</title>\n";
    before.write("2025-03-01.m3u", tonight, start_ + hours(-1));
    EXPECT_TRUE(watcher.Poll().empty());
    clock_.Advance(minutes(1));
    const std::string u1 = tonight + entries("U", 1, 2, clock_.Now());
    before.write("2025-03-01.m3u", u1, clock_.Now());
    EXPECT_EQ(titles(watcher.Poll()), std::vector<std::string>{"U1"});

    clock_.Advance(minutes(3));
    moved.write("2025-02-22.m3u", week,
                copyTimeKept ? start_ + hours(-160) : clock_.Now() + minutes(-1));
    moved.write("2025-03-01.m3u", u1 + entries("U", 2, 4, clock_.Now() + minutes(-2)),
                clock_.Now());
    std::filesystem::remove_all(std::filesystem::path(before.path()));
    EXPECT_TRUE(watcher.Poll().empty());
    watcher.Follow(moved.path());
    EXPECT_EQ(titles(watcher.Poll()), (std::vector<std::string>{"U2", "U3"}));
    clock_.Advance(std::chrono::seconds(30));
    EXPECT_TRUE(watcher.Poll().empty());
  }
}

// Writes the file in place, as an editor saves it: the same file, truncated and written.
void writeInPlace(const std::string& path, const std::string& data, text::Time modified) {
  {
    std::ofstream f(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(f) << path;
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  TestFolder::setModified(path, modified);
}

// VirtualDJ's line of a play at `at`, and the plain lines an editor's "save as" writes for it.
std::string timedPlay(const std::string& artist, const std::string& title, text::Time at) {
  return "#EXTVDJ:<lastplaytime>" + std::to_string(at.sec) + "</lastplaytime><artist>" + artist +
         "</artist><title>" + title + "</title>\nD:\\Music\\" + title + ".mp3\n";
}
std::string plainPlay(const std::string& artist, const std::string& title) {
  return "#EXTINF:215," + artist + " - " + title + "\nD:\\Music\\" + title + ".mp3\n";
}

// Tonight's playlist written again without its times (a plain "save as", in place or as a new
// file): its entries are the plays read before, by song in order, and only entries past them
// are news, also when the save left an entry out or a play comes twice.
TEST_F(WatcherTest, APlainResavePostsNothingTwice) {
  const struct {
    const char* name;
    std::vector<int> plays;   // the songs VirtualDJ logged, by number
    std::vector<int> resave;  // the songs of the plain playlist
    std::vector<std::string> want;
  } cases[] = {
      {"the same songs", {0, 1, 2}, {0, 1, 2}, {}},
      {"a song played twice", {0, 1, 0, 2}, {0, 1, 0, 2}, {}},
      {"an entry left out", {0, 1, 2, 3}, {0, 2, 3}, {}},
      {"a play more at the end", {0, 1, 2}, {0, 1, 2, 3}, {"Song D"}},
      {"the song played again at the end", {0, 1, 2}, {0, 1, 2, 0}, {"Blue Monday"}},
      {"another night's songs", {0, 1}, {2, 3}, {"Song C", "Song D"}},
  };
  const std::string songs[][2] = {
      {"New Order", "Blue Monday"}, {"Ann", "Song B"}, {"Ann", "Song C"}, {"Bo", "Song D"}};
  for (const auto& c : cases) {
    for (const bool inPlace : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (inPlace ? ", in place" : ", as a new file"));
      TestFolder folder;
      HistoryWatcher watcher(env_);
      watcher.Follow(folder.path());
      EXPECT_TRUE(watcher.Poll().empty());
      const std::string path = folder.at("2025-03-01.m3u");
      std::string timed;
      std::vector<std::string> logged;
      for (const int song : c.plays) {
        clock_.Advance(minutes(4));
        timed += timedPlay(songs[song][0], songs[song][1], clock_.Now());
        writeInPlace(path, timed, clock_.Now());
        for (const music::Track& t : watcher.Poll()) logged.push_back(t.Title);
      }
      ASSERT_EQ(logged.size(), c.plays.size());
      std::string plain = "#EXTM3U\n";
      for (const int song : c.resave) plain += plainPlay(songs[song][0], songs[song][1]);
      clock_.Advance(minutes(1));
      if (inPlace) {
        writeInPlace(path, plain, clock_.Now());
      } else {
        folder.write("2025-03-01.m3u", plain, clock_.Now());
      }
      std::vector<std::string> got;
      for (int i = 0; i < 10; ++i) {
        clock_.Advance(std::chrono::seconds(3));
        for (const music::Track& t : watcher.Poll()) got.push_back(t.Title);
      }
      EXPECT_EQ(got, c.want);
    }
  }
}

// Tonight's playlist with one title edited in place, then truncated, seen empty and written
// again with one play more: the edited entry, at its play's time between the same neighbours,
// is that play under its new title; only the new play is news. A play at another time, or at
// the time of a play that stood elsewhere, is news.
TEST_F(WatcherTest, AnEditedTitleReadAgainIsTheSamePlay) {
  EXPECT_TRUE(watcher_.Poll().empty());
  const std::string path = folder_.at("2025-03-01.m3u");
  const text::Time t0 = clock_.Now();
  const auto playlist = [&](const std::vector<std::pair<std::string, int>>& plays) {
    std::string out;
    for (const auto& [title, minute] : plays) out += timedPlay("Ann", title, t0 + minutes(minute));
    return out;
  };
  const auto poll = [&](const std::string& text) {
    clock_.Advance(std::chrono::seconds(3));
    writeInPlace(path, text, clock_.Now());
    std::vector<std::string> got;
    for (int i = 0; i < 5; ++i) {
      for (const music::Track& t : watcher_.Poll()) got.push_back(t.Title);
      clock_.Advance(std::chrono::seconds(3));
    }
    return got;
  };
  EXPECT_EQ(poll(playlist({{"A", 1}, {"B", 5}, {"C", 9}})),
            (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(poll(playlist({{"A", 1}, {"B (Edit)", 5}, {"C", 9}})).empty());
  EXPECT_TRUE(poll("").empty());
  EXPECT_EQ(poll(playlist({{"A", 1}, {"B (Edit)", 5}, {"C", 9}, {"D", 13}})),
            std::vector<std::string>{"D"});
  EXPECT_TRUE(poll("").empty());
  // Edited again, the one before it too; then plays where none stood.
  EXPECT_TRUE(poll(playlist({{"A (Live)", 1}, {"Bee", 5}, {"C", 9}, {"D", 13}})).empty());
  EXPECT_EQ(poll(playlist({{"A (Live)", 1}, {"Bee", 5}, {"C", 9}, {"X", 11}, {"D", 13}, {"Y", 9}})),
            (std::vector<std::string>{"X", "Y"}));
}

TEST(FileDay, Table) {
  const text::Time modified = local(2024, 6, 15, 13, 30);
  const struct {
    const char* path;
    text::Time want;
  } cases[] = {
      {"2024-05-01.m3u", local(2024, 5, 1)},
      {"D:\\VDJ\\History\\History 2024-05-01 (2).m3u", local(2024, 5, 1)},
      {"/home/dj/VirtualDJ/History/2024-05-01.m3u", local(2024, 5, 1)},
      {"2024-05-01 2023-01-01.m3u", local(2024, 5, 1)},
      {"2024-02-29.m3u", local(2024, 2, 29)},
      {"2024-05-01.M3U", modified},
      {"2024-02-30.m3u", modified},
      {"2023-02-29.m3u", modified},
      {"2024-13-01.m3u", modified},
      {"2024-02-30 2024-05-01.m3u", modified},  // only the first date counts
      {"set-2024-5-1.m3u", modified},
      {"2024-05-01\\other.m3u", modified},
      {"2024-05-01.m3u.bak", modified},
      {"x.m3u", modified},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fileDay(c.path, modified, kUtc), c.want);
  }
  // Midnight in the zone given, not in UTC: New York in summer.
  EXPECT_EQ(fileDay("2024-05-01.m3u", modified, platform::FakeTimeZone(-4 * 3600)),
            text::Time::fromUnix(1714536000));  // 2024-05-01T04:00:00Z
}

TEST(BirthBefore, StrictlyEarlier) {
  const text::Time t = text::Time::fromUnix(1000);
  EXPECT_TRUE(birthBefore(platform::FileStatus{false, text::Time::fromUnix(999)}, t));
  EXPECT_FALSE(birthBefore(platform::FileStatus{false, t}, t));
  EXPECT_FALSE(birthBefore(platform::FileStatus{false, text::Time::fromUnix(1001)}, t));
}

}  // namespace
}  // namespace history
