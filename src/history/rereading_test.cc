#include "history/rereading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace history {
namespace {

struct Read {
  std::string title;
  int64_t anchor;  // seconds
  bool again;
  bool songThere;
};

// Feeds the entries of one reading from the start; checks what each is taken for and returns
// their places.
std::vector<uint64_t> reading(Rereading& r, const std::vector<Read>& entries) {
  std::vector<uint64_t> places;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Read& want = entries[i];
    SCOPED_TRACE(want.title + " at " + std::to_string(i));
    Entry e;
    e.track.Title = want.title;
    e.track.Artist = "Ann";
    e.anchor = text::Time::fromUnix(want.anchor);
    e.index = i;
    const Rereading::Place got = r.Note(e);
    EXPECT_EQ(got.again, want.again);
    EXPECT_EQ(got.songThere, want.songThere);
    places.push_back(got.place);
  }
  return places;
}

// Read again, an entry finds its song among the ones read before in order (in any letter case,
// passing over a few left out), and its place is the one of the entry that stood there; a
// reading cut short by another start keeps the one before it.
TEST(Rereading, SongsInOrderAndPlaces) {
  Rereading r;
  const std::vector<uint64_t> first = reading(r, {{"A", 100, false, false},
                                                  {"B", 200, false, false},
                                                  {"C", 200, false, false},
                                                  {"D", 300, false, false},
                                                  {"A", 400, false, false}});
  // Cut short after two entries.
  reading(r, {{"a", 100, true, true}, {"X", 200, true, false}});
  const std::vector<uint64_t> again = reading(r, {{"A", 100, true, true},
                                                  {"B (Edit)", 200, true, false},
                                                  {"C", 200, true, true},
                                                  {"A", 400, true, true},
                                                  {"A", 400, true, false},
                                                  {"E", 500, false, false}});
  EXPECT_EQ(again[0], first[0]);
  EXPECT_EQ(again[1], first[1]);
  EXPECT_EQ(again[2], first[2]);
  EXPECT_NE(again[3], first[3]);  // another time
  EXPECT_NE(first[1], first[2]);  // the second entry at an anchor
}

// Songs further on than the look-ahead are not searched: a reading that matches nothing for a
// while does not scan the whole reading before for every entry.
TEST(Rereading, TheLookAheadIsBounded) {
  Rereading r;
  std::vector<Read> before;
  for (size_t i = 0; i <= Rereading::kLookAhead; ++i) {
    before.push_back({"S" + std::to_string(i), 100, false, false});
  }
  reading(r, before);
  reading(r, {{"S" + std::to_string(Rereading::kLookAhead), 100, true, false},
              {"S" + std::to_string(Rereading::kLookAhead - 1), 100, true, true}});
}

// Of a long reading only the first songs are kept: an entry past them that is read again is
// taken as read before; one past the reading before is not.
TEST(Rereading, PastTheSongsKept) {
  Rereading r(2);
  reading(r, {{"A", 100, false, false}, {"B", 100, false, false}, {"C", 100, false, false}});
  reading(r, {{"X", 100, true, false},
              {"Y", 100, true, false},
              {"Z", 100, true, true},
              {"D", 100, false, false}});
}

}  // namespace
}  // namespace history
