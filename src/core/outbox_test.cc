#include "core/outbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace core {
namespace {

using namespace std::chrono_literals;
using music::Track;
using Lines = std::vector<std::string>;

// The play times in the bodies, written in UTC.
class Utc : public text::TimeZone {
 public:
  int LocalOffset(text::Time) const override { return 0; }
  text::Time FromLocal(const text::Civil& local) const override {
    return {text::secondsFromCivil(local), local.nsec};
  }
};
const Utc kUtc;

const text::Time kStart = text::Time::fromUnix(1000);  // a steady reading
const text::Time kPlayed = text::Time::fromUnix(1740859445);
const std::string kPlayedText = "2025-03-01T20:04:05Z";

Track track(const std::string& title, const std::string& artist = "") {
  return Track{title, artist, kPlayed};
}

// The tracks' titles and the titles of the up-next list, as each body names them.
std::string titlesIn(const std::string& body) {
  std::string titles;
  for (std::size_t at = body.find("\"title\":\""); at != std::string::npos;
       at = body.find("\"title\":\"", at + 1)) {
    const std::size_t start = at + 9;
    if (!titles.empty()) titles += ' ';
    if (body.rfind("\"upNext\"", at) != std::string::npos) titles += "up:";
    titles += body.substr(start, body.find('"', start) - start);
  }
  return titles;
}

TEST(PayloadTest, TracksAreNullWhenNoneAreWaitingAndAnUnwritableTimeEmptiesTheBody) {
  const std::string t = "{\"title\":\"T\",\"playedAt\":\"" + kPlayedText + "\"}";
  const Track distant{"T", "", text::Time::fromUnix(300000000000)};  // year 11476
  const struct {
    const char* name;
    std::vector<Track> tracks;
    music::TrackList upNext;
    std::string body;
  } cases[] = {
      {"nothing", {}, std::nullopt, "{\"tracks\":null}"},
      {"a track", {track("T")}, std::nullopt, "{\"tracks\":[" + t + "]}"},
      {"an empty up-next list", {}, std::vector<Track>{}, "{\"tracks\":null,\"upNext\":[]}"},
      {"both",
       {track("T")},
       std::vector<Track>{track("T")},
       "{\"tracks\":[" + t + "],\"upNext\":[" + t + "]}"},
      {"a time that cannot be written", {distant}, std::nullopt, ""},
      {"one in the up-next list", {track("T")}, std::vector<Track>{distant}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(payload(c.tracks, c.upNext, kUtc), c.body);
  }
}

TEST(OutboxTest, TheNewestFiftyTracksStayAndTheOnesOfAnEarlierRunGoFirst) {
  const struct {
    const char* name;
    int restored;  // named R1, R2, …
    int added;     // named A1, A2, …
    std::size_t kept;
    std::string first, last;
  } cases[] = {
      {"a few of each", 2, 3, 5, "R1", "A3"},
      {"fifty added", 0, 50, 50, "A1", "A50"},
      {"fifty-one added", 0, 51, 50, "A2", "A51"},
      {"sixty restored", 60, 0, 50, "R11", "R60"},
      {"restored and added beyond fifty", 30, 30, 50, "R11", "A30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outbox outbox([] { return 0.5; });
    for (int i = 1; i <= c.added; ++i) outbox.Add(track("A" + std::to_string(i)));
    std::vector<Track> restored;
    for (int i = 1; i <= c.restored; ++i) restored.push_back(track("R" + std::to_string(i)));
    outbox.Restore(restored);
    ASSERT_EQ(outbox.unsent().size(), c.kept);
    EXPECT_EQ(outbox.unsent().front().Title, c.first);
    EXPECT_EQ(outbox.unsent().back().Title, c.last);
    EXPECT_EQ(titlesIn(outbox.Next(kUtc).body), [&] {
      std::string all;
      for (const Track& t : outbox.unsent()) all += (all.empty() ? "" : " ") + t.Title;
      return all;
    }());
  }
}

// A post that goes through takes everything it carried, and says so: a track by its title and
// artist, the up-next list by its first title.
TEST(OutboxTest, WhatWentThroughGoesAndIsTold) {
  const struct {
    const char* name;
    std::vector<Track> tracks;
    music::TrackList upNext;
    Lines said;
  } cases[] = {
      {"nothing", {}, std::nullopt, {}},
      {"tracks",
       {track("One", "Ann"), track("Two")},
       std::nullopt,
       {"Now playing: One \xC2\xB7 Ann", "Now playing: Two"}},
      {"an up-next list",
       {},
       std::vector<Track>{track("Next", "Bo"), track("Later")},
       {"Up next: Next"}},
      {"an empty up-next list", {}, std::vector<Track>{}, {}},
      {"both",
       {track("One")},
       std::vector<Track>{track("Next")},
       {"Now playing: One", "Up next: Next"}},
      // The service gets the exact text; the console shows it on one line, without controls.
      {"controls and line breaks",
       {track("Hit\x1B]0;x\x07", "New\xE2\x80\xA8Order")},
       std::vector<Track>{track("Up\nNext")},
       {"Now playing: Hit\xEF\xBF\xBD]0;x\xEF\xBF\xBD \xC2\xB7 New Order", "Up next: Up Next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outbox outbox([] { return 0.5; });
    for (const Track& t : c.tracks) outbox.Add(t);
    outbox.ReplaceUpNext(c.upNext);
    EXPECT_EQ(outbox.Due(kStart), !c.tracks.empty() || c.upNext.has_value());
    const Post post = outbox.Next(kUtc);
    EXPECT_EQ(post.body, payload(c.tracks, c.upNext, kUtc));
    EXPECT_EQ(outbox.Sent(post), c.said);
    EXPECT_TRUE(outbox.unsent().empty());
    EXPECT_FALSE(outbox.Due(kStart));
    EXPECT_EQ(outbox.Next(kUtc).body, "{\"tracks\":null}");
  }
}

TEST(OutboxTest, ANewUpNextListReplacesThePendingOne) {
  Outbox outbox([] { return 0.5; });
  outbox.ReplaceUpNext(std::vector<Track>{track("A")});
  outbox.ReplaceUpNext(std::vector<Track>{track("B")});
  outbox.ReplaceUpNext(std::nullopt);  // no new list: B stays pending
  Post post = outbox.Next(kUtc);
  EXPECT_EQ(titlesIn(post.body), "up:B");
  EXPECT_EQ(outbox.Failed(post, {}, kStart).line, "");
  outbox.ReplaceUpNext(std::vector<Track>{});  // automix stopped during the wait
  post = outbox.Next(kUtc);
  EXPECT_EQ(post.body, "{\"tracks\":null,\"upNext\":[]}");
  EXPECT_EQ(outbox.Sent(post), Lines{});
  EXPECT_FALSE(outbox.Due(kStart + 1h));
}

// After a failed post nothing goes until the wait is over: 3 s, then twice as long each time,
// or what the service asked for; a track that comes meanwhile waits too.
TEST(OutboxTest, AFailedPostKeepsWhatItCarriedUntilTheWaitIsOver) {
  const struct {
    const char* name;
    std::optional<text::Duration> asked;
    std::vector<text::Duration> waits;  // after each failure in a row
  } cases[] = {
      {"no wait asked for", std::nullopt, {3s, 6s, 12s, 24s, 48s, 60s}},
      {"a Retry-After, lengthened by a tenth", 20s, {22s, 22s}},
      {"a Retry-After beyond a minute", 600s, {66s}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outbox outbox([] { return 0.5; });
    outbox.Add(track("One"));
    text::Time now = kStart;
    for (const text::Duration wait : c.waits) {
      ASSERT_TRUE(outbox.Due(now));
      const Post post = outbox.Next(kUtc);
      const LeftOut leftOut = outbox.Failed(post, {false, c.asked, "boothline said 503"}, now);
      EXPECT_EQ(leftOut.line, "");
      EXPECT_FALSE(leftOut.track);
      outbox.Add(track("Later"));
      EXPECT_FALSE(outbox.Due(now + (wait - 1ms)));
      now = now + wait;
    }
    ASSERT_TRUE(outbox.Due(now));
    const Post post = outbox.Next(kUtc);
    std::string carried = "One";
    for (std::size_t i = 0; i < c.waits.size(); ++i) carried += " Later";
    EXPECT_EQ(titlesIn(post.body), carried);
    EXPECT_EQ(outbox.Sent(post).size(), c.waits.size() + 1);
    // A post that went through: the next failure waits 3 s again.
    outbox.Add(track("Next"));
    const Post next = outbox.Next(kUtc);
    outbox.Failed(next, {}, now);
    EXPECT_FALSE(outbox.Due(now + 2999ms));
    EXPECT_TRUE(outbox.Due(now + 3s));
  }
}

// The service refuses every post that carries "Odd" for what it carries. After two refusals of
// one body the tracks go one per post; what it refuses alone twice is left out, with a line.
TEST(OutboxTest, WhatTheServiceRefusesAloneIsLeftOutAndTold) {
  const std::string cause = "boothline said 422 Unprocessable Entity";
  const struct {
    const char* name;
    std::vector<Track> tracks;
    music::TrackList upNext;
    std::string cause;  // as the failure gives it
    std::vector<std::string> posts;
    Lines said;
    std::size_t tracksLeftOut;
  } cases[] = {
      {"a track among others",
       {track("One", "A"), track("Odd", "B"), track("Three")},
       std::nullopt,
       cause,
       {"One Odd Three", "One Odd Three", "One", "Odd", "Odd", "Three"},
       {"Now playing: One \xC2\xB7 A",
        "Couldn't send \xE2\x80\x9COdd \xC2\xB7 B\xE2\x80\x9D (" + cause +
            "), so it's left out. The other tracks go on.",
        "Now playing: Three"},
       1},
      {"the up-next list",
       {track("One")},
       std::vector<Track>{track("Odd")},
       cause,
       {"One up:Odd", "One up:Odd", "One", "up:Odd", "up:Odd"},
       {"Now playing: One",
        "Couldn't send what's up next (" + cause + "), so it's left out. The tracks go on."},
       0},
      {"a cause with a line break, told on one line",
       {track("Odd")},
       std::nullopt,
       cause + "\nfrom the proxy",
       {"Odd", "Odd"},
       {"Couldn't send \xE2\x80\x9COdd\xE2\x80\x9D (" + cause +
        " from the proxy), so it's left out. The other tracks go on."},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outbox outbox([] { return 0.5; });
    for (const Track& t : c.tracks) outbox.Add(t);
    outbox.ReplaceUpNext(c.upNext);
    std::vector<std::string> posts;
    Lines said;
    std::size_t tracksLeftOut = 0;
    // A minute apart: every wait after a failure is over.
    for (text::Time now = kStart; outbox.Due(now) && posts.size() < 20; now = now + 1min) {
      const Post post = outbox.Next(kUtc);
      posts.push_back(titlesIn(post.body));
      if (post.body.find("\"Odd\"") == std::string::npos) {
        for (const std::string& line : outbox.Sent(post)) said.push_back(line);
        continue;
      }
      const std::size_t waiting = outbox.unsent().size();
      const LeftOut leftOut = outbox.Failed(post, {true, std::nullopt, c.cause}, now);
      if (!leftOut.line.empty()) said.push_back(leftOut.line);
      // A track left out is one fewer unsent, so the memory file has to be written again.
      EXPECT_EQ(leftOut.track, outbox.unsent().size() + 1 == waiting);
      tracksLeftOut += leftOut.track ? 1 : 0;
    }
    EXPECT_EQ(posts, c.posts);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(tracksLeftOut, c.tracksLeftOut);
    EXPECT_TRUE(outbox.unsent().empty());
  }
}

}  // namespace
}  // namespace core
