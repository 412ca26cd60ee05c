#include "core/refused_posts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace core {
namespace {

// A service that refuses every post carrying `refused` for what it carries, answers the posts
// numbered in `failing` (from 1) as given there ('R': refused for what they carry, 'F': failed
// for another cause), and takes the rest. The unsent tracks are named; `arriving` adds tracks
// just before the post of that number.
struct Night {
  std::vector<std::string> unsent;
  std::string upNext;  // empty: none pending
  std::string refused;
  std::map<int, char> failing;
  std::map<int, std::vector<std::string>> arriving;
};

struct Outcome {
  std::vector<std::string> posts;    // each post's body: its tracks and "up:" its up-next list
  std::vector<std::string> dropped;  // the tracks and up-next lists left out, in order
};

// Posts as the outbox does until nothing is pending, or 20 posts.
Outcome play(Night night) {
  RefusedPosts rule;
  Outcome out;
  for (int n = 1; n <= 20; ++n) {
    for (const std::string& t : night.arriving[n]) night.unsent.push_back(t);
    if (night.unsent.empty() && night.upNext.empty()) break;
    const PostShape shape = rule.Next(night.unsent.size(), !night.upNext.empty());
    std::string body;
    for (std::size_t i = 0; i < shape.tracks; ++i) body += (i ? " " : "") + night.unsent[i];
    if (shape.upNext) body += (body.empty() ? "up:" : " up:") + night.upNext;
    out.posts.push_back(body);
    const char answer = night.failing.count(n)                          ? night.failing[n]
                        : body.find(night.refused) != std::string::npos ? 'R'
                                                                        : 'S';
    if (answer == 'S') {
      night.unsent.erase(night.unsent.begin(),
                         night.unsent.begin() + static_cast<std::ptrdiff_t>(shape.tracks));
      if (shape.upNext) night.upNext.clear();
      rule.Sent(night.unsent.size());
      continue;
    }
    switch (rule.Failed(body, shape, night.unsent.size(), answer == 'R')) {
      case AfterFailure::DropTrack:
        out.dropped.push_back(night.unsent.front());
        night.unsent.erase(night.unsent.begin());
        break;
      case AfterFailure::DropUpNext:
        out.dropped.push_back("up:" + night.upNext);
        night.upNext.clear();
        break;
      case AfterFailure::Retry:
      case AfterFailure::OneByOne: break;
    }
  }
  return out;
}

TEST(RefusedPostsTest, ABodyRefusedTwiceGoesOneTrackAPostAndWhatIsRefusedAloneIsLeftOut) {
  struct Case {
    const char* name;
    Night night;
    Outcome want;
  } cases[] = {
      {"the odd title among others",
       {{"a", "bad", "c"}, "", "bad", {}, {}},
       {{"a bad c", "a bad c", "a", "bad", "bad", "c"}, {"bad"}}},
      {"the odd title alone", {{"bad"}, "", "bad", {}, {}}, {{"bad", "bad"}, {"bad"}}},
      {"an up-next list the service refuses waits for the tracks, then is left out",
       {{"a"}, "bad", "bad", {}, {}},
       {{"a up:bad", "a up:bad", "a", "up:bad", "up:bad"}, {"up:bad"}}},
      {"refused once, then taken: nothing is left out",
       {{"a", "b"}, "", "bad", {{1, 'R'}}, {}},
       {{"a b", "a b"}, {}}},
      {"a track read between two refusals makes another body",
       {{"a", "bad"}, "", "bad", {}, {{2, {"c"}}}},
       {{"a bad", "a bad c", "a bad c", "a", "bad", "bad", "c"}, {"bad"}}},
      {"another failure between two refusals of one body",
       {{"bad", "a"}, "", "bad", {{2, 'F'}}, {}},
       {{"bad a", "bad a", "bad a", "bad", "bad", "a"}, {"bad"}}},
      {"a refusal of each of two bodies",
       {{"a", "b"}, "", "bad", {{1, 'R'}, {2, 'R'}}, {{2, {"c"}}}},
       {{"a b", "a b c", "a b c"}, {}}},
      {"other failures alone: the post goes again whole",
       {{"a", "b"}, "x", "bad", {{1, 'F'}, {2, 'F'}, {3, 'F'}, {4, 'F'}}, {}},
       {{"a b up:x", "a b up:x", "a b up:x", "a b up:x", "a b up:x"}, {}}},
      {"tracks read meanwhile go one by one too, then posts carry everything again",
       {{"a", "bad"}, "", "bad", {}, {{4, {"c", "d"}}, {8, {"e", "f"}}}},
       {{"a bad", "a bad", "a", "bad", "bad", "c", "d", "e f"}, {"bad"}}},
      {"two odd titles",
       {{"bad", "a", "bad2"}, "", "bad", {}, {}},
       {{"bad a bad2", "bad a bad2", "bad", "bad", "a", "bad2", "bad2"}, {"bad", "bad2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = play(c.night);
    EXPECT_EQ(got.posts, c.want.posts);
    EXPECT_EQ(got.dropped, c.want.dropped);
  }
}

}  // namespace
}  // namespace core
