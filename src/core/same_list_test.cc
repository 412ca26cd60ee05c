/*
 * Puts pairs of track lists through the comparison in both orders, since the answer must not
 * depend on which list comes first.
 */
#include "core/same_list.h"

#include <gtest/gtest.h>

namespace core {
namespace {

using music::Track;
using music::TrackList;
using text::Time;

TEST(SameListTest, Table) {
  const Track a{"Dancing Queen", "ABBA", Time{}};
  // Differs from `a` in its time as well as in letter case, so the "case only" row also shows that
  // the time plays no part in the comparison.
  const Track aUpper{"DANCING QUEEN", "abba", Time::fromUnix(1740859445)};
  const Track b{"Waterloo", "ABBA", Time{}};
  using V = std::vector<Track>;
  struct {
    const char* name;
    TrackList x;
    TrackList y;
    bool same;
  } cases[] = {
      {"both absent", std::nullopt, std::nullopt, true},
      {"absent and empty", std::nullopt, V{}, true},
      {"both empty", V{}, V{}, true},
      {"absent and one", std::nullopt, V{a}, false},
      {"empty and one", V{}, V{a}, false},
      {"same order", V{a, b}, V{a, b}, true},
      {"swapped", V{a, b}, V{b, a}, false},
      {"one against two", V{a}, V{a, a}, false},
      {"case only", V{a}, V{aUpper}, true},
      {"second differs", V{a, a}, V{a, b}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sameList(c.x, c.y), c.same);
    EXPECT_EQ(sameList(c.y, c.x), c.same);
  }
}

}  // namespace
}  // namespace core
