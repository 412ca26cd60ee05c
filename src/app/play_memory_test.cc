/*
 * Checks the play memory at two levels: its text alone, written and read back, and the file in a
 * temporary settings folder. The text tests compare the exact lines and go through malformed
 * variants. The file tests share a fixture with a fake environment, and pass a fixed `now` to
 * saving and loading, so the ages at the edge of the kept span are exact.
 */
#include "app/play_memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "history/test_folder.h"
#include "platform/fs.h"
#include "testing/fake_env.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using core::Source;

// All ages in these tests are counted back from this one moment, never from the real clock.
const text::Time kNow = text::Time::fromUnix(1740864240);

// A track played `ago` before kNow.
music::Track track(const std::string& title, text::Duration ago) {
  music::Track t{title, "Ann", kNow + -ago};
  return t;
}

TEST(PlayMemoryTest, TheFilesText) {
  // Uses both optional fields, a fraction of a second and an empty artist, which is written as ""
  // and not left out.
  music::Track remixed{"Song (Dub)", "", text::Time::fromUnix(1740864000, 250000000)};
  remixed.bareTitle = "Song";
  remixed.length = 245370ms;
  // The two flags after each track end with handedOn, which is false only for the last play; that
  // makes its kind "handled" although its source is History.
  const PlayMemory memory{
      "https://boothline.app",
      {{Source::Live,
        {"Caf\xC3\xA9 \"Ol\xC3\xA9\"", "Ann", text::Time::fromUnix(1740863000)},
        false,
        true},
       {Source::History, remixed, false, true},
       {Source::History, {"Old", "Bo", text::Time::fromUnix(1740862000)}, true, false}},
      {{"Late", "Ann", text::Time::fromUnix(1740864100, 5)}}};
  const std::string text = playMemoryText(memory);
  EXPECT_EQ(text,
            "{\"site\":\"https://boothline.app\"}\n"
            "{\"kind\":\"live\",\"title\":\"Caf\xC3\xA9 \\\"Ol\xC3\xA9\\\"\",\"artist\":\"Ann\","
            "\"sec\":1740863000,\"nsec\":0}\n"
            "{\"kind\":\"history\",\"title\":\"Song (Dub)\",\"artist\":\"\",\"bareTitle\":\"Song\","
            "\"sec\":1740864000,\"nsec\":250000000,\"lengthMs\":245370}\n"
            "{\"kind\":\"handled\",\"title\":\"Old\",\"artist\":\"Bo\",\"sec\":1740862000,"
            "\"nsec\":0}\n"
            "{\"kind\":\"unsent\",\"title\":\"Late\",\"artist\":\"Ann\",\"sec\":1740864100,"
            "\"nsec\":5}\n");
  const std::optional<PlayMemory> back = readPlayMemory(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->site, memory.site);
  // The sizes are asserted before indexing, as a missing entry would otherwise be read out of
  // bounds.
  ASSERT_EQ(back->plays.size(), 3u);
  EXPECT_EQ(back->plays[1].track.Title, "Song (Dub)");
  EXPECT_EQ(back->plays[1].track.bareTitle, "Song");
  EXPECT_EQ(back->plays[1].track.PlayedAt, remixed.PlayedAt);
  EXPECT_EQ(back->plays[1].track.length, 245370ms);
  EXPECT_TRUE(back->plays[1].handedOn);
  EXPECT_FALSE(back->plays[2].handedOn);
  ASSERT_EQ(back->unsent.size(), 1u);
  EXPECT_EQ(back->unsent[0].PlayedAt, text::Time::fromUnix(1740864100, 5));
  // Writing the memory again and comparing the text covers the fields not checked one by one.
  EXPECT_EQ(playMemoryText(*back), text);
}

TEST(PlayMemoryTest, AFileThatIsNotOneIsNothing) {
  const std::string site = "{\"site\":\"https://b.app\"}\n";
  const std::string play = "{\"kind\":\"live\",\"title\":\"A\",\"sec\":1,\"nsec\":0}\n";
  // Mostly one flaw a row: no line end, an array for an object, a play in place of the address
  // line, an unknown kind, no title, nsec below 0, missing or one above 999999999, and a blank
  // line.
  const char* const broken[] = {
      "",
      "{\"site\":\"https://b.app\"}",  // cut before its line end
      "[]\n",
      "{\"kind\":\"live\",\"title\":\"A\",\"sec\":1,\"nsec\":0}\n{\"site\":1}\n",
      "{\"site\":\"https://b.app\"}\n{\"kind\":\"later\",\"title\":\"A\",\"sec\":1,\"nsec\":0}\n",
      "{\"site\":\"https://b.app\"}\n{\"kind\":\"live\",\"sec\":1,\"nsec\":0}\n",
      "{\"site\":\"https://b.app\"}\n{\"kind\":\"live\",\"title\":\"A\",\"sec\":1,\"nsec\":-1}\n",
      "{\"site\":\"https://b.app\"}\n{\"kind\":\"live\",\"title\":\"A\",\"sec\":1}\n",
      "{\"site\":\"https://b.app\"}\n{\"kind\":\"live\",\"title\":\"A\",\"sec\":1,"
      "\"nsec\":1000000000}\n",
      "{\"site\":\"https://b.app\"}\n\n",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(readPlayMemory(text));
  }
  // An address line alone is a valid, empty memory.
  EXPECT_TRUE(readPlayMemory(site));
  // The play has no artist, which is allowed, and two identical lines are both accepted.
  EXPECT_TRUE(readPlayMemory(site + play + play));
}

// Gives each test its own settings folder, empty at the start, and a fake clock set to kNow.
class PlayMemoryFileTest : public ::testing::Test {
 protected:
  PlayMemoryFileTest() {
    env_.config = folder_.path();
    env_.fakeClock().Set(kNow);
  }
  history::TestFolder folder_;
  testing_support::FakeEnv env_;
};

// The expected path is spelled out with the platform's separator. The test makes no "boothline"
// folder itself, yet the save has to succeed.
TEST_F(PlayMemoryFileTest, BesideTheSettingsFile) {
  const std::string path = playMemoryPath(env_);
  const char sep = platform::pathSeparator();
  EXPECT_EQ(path, folder_.path() + sep + "boothline" + sep + "now-playing-plays.jsonl");
  // The returned error is true when something failed, so false means saved.
  ASSERT_FALSE(savePlayMemory(env_, path, {"https://b.app", {}, {}}, kNow));
  EXPECT_TRUE(env_.StatusOf(path));
  EXPECT_EQ(playMemoryText(loadPlayMemory(env_, path, "https://b.app", kNow)),
            "{\"site\":\"https://b.app\"}\n");
}

// The plays of the last 12 hours, the newest few hundred, for one service address.
TEST_F(PlayMemoryFileTest, WhatIsKept) {
  const std::string path = playMemoryPath(env_);
  // One unsent track on each side of the 12 hours: the one of 13 hours has to go, the one of 11
  // hours to stay.
  PlayMemory memory{"https://b.app", {}, {track("Unsent old", 13h), track("Unsent", 11h)}};
  // One second past the span, so it is dropped for its age and doesn't count toward the limit.
  memory.plays.push_back({Source::Live, track("Old", 12h + 1s), false, true});
  // One play more than is kept, P0 to P400, all young enough. Only the limit can remove one, and
  // it must be the first, which leaves P1 in front.
  for (size_t i = 0; i < kPlaysKept + 1; ++i) {
    memory.plays.push_back({Source::Live, track("P" + std::to_string(i), 11h), false, true});
  }
  ASSERT_FALSE(savePlayMemory(env_, path, memory, kNow));
  PlayMemory back = loadPlayMemory(env_, path, "https://b.app", kNow);
  ASSERT_EQ(back.plays.size(), kPlaysKept);
  EXPECT_EQ(back.plays.front().track.Title, "P1");
  ASSERT_EQ(back.unsent.size(), 1u);
  EXPECT_EQ(back.unsent[0].Title, "Unsent");

  // Two hours on, the plays of 11 hours before are over the span.
  back = loadPlayMemory(env_, path, "https://b.app", kNow + 2h);
  // 11 hours at saving and 2 more make 13, over the span of 12. The file is the same as before, so
  // it is loading that drops them.
  EXPECT_TRUE(back.plays.empty());
  EXPECT_TRUE(back.unsent.empty());
  // Another service's page never saw them.
  back = loadPlayMemory(env_, path, "https://other.app", kNow);
  // The empty memory carries the address asked for, not the one in the file.
  EXPECT_EQ(back.site, "https://other.app");
  EXPECT_TRUE(back.plays.empty());
  EXPECT_TRUE(back.unsent.empty());
}

TEST_F(PlayMemoryFileTest, NoFileOrNoFolderIsAnEmptyMemory) {
  PlayMemory none = loadPlayMemory(env_, playMemoryPath(env_), "https://b.app", kNow);
  EXPECT_TRUE(none.plays.empty());
  // Without a settings folder the plays are kept for the run alone.
  testing_support::FakeEnv homeless;
  // This environment has no config folder set, so there is no path, and loading from an empty path
  // gives an empty memory.
  EXPECT_EQ(playMemoryPath(homeless), "");
  none = loadPlayMemory(env_, "", "https://b.app", kNow);
  EXPECT_TRUE(none.plays.empty());
  // A folder in the way of the file: the save fails and says so.
  const std::string path = playMemoryPath(env_);
  // Builds the parent first and then a folder with the file's own name, so that no file can be put
  // there.
  folder_.makeFolder("boothline");
  folder_.makeFolder("boothline/now-playing-plays.jsonl");
  // True means that an error came back.
  EXPECT_TRUE(savePlayMemory(env_, path, {"https://b.app", {}, {}}, kNow));
}

}  // namespace
}  // namespace app
