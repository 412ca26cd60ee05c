#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

#include "history/track.h"

namespace app {

// Where a track was read: live over Network Control, or from VirtualDJ's history playlists.
enum class Source { Live, History };

// The plays the loop handed on lately, so that one play read by both sources goes out once.
// A track from one source that is `same` as a remembered play from the other source, with
// play times no more than 3 minutes apart, is that play again: it is dropped, and the
// remembered play is used up, so that it stands for one play only. The newest play handed on
// counts as the same play for up to 20 minutes, however far apart the two play times are: one
// source may have timed it from when it came back, in the middle of a long track. Every other
// track is a new play and is remembered; a track played again later, after another, is such a
// new play. Only the newest 50 plays are kept.
class RecentPlays {
 public:
  static constexpr std::chrono::minutes kSamePlayWithin{3};
  static constexpr std::chrono::minutes kNewestWithin{20};
  static constexpr std::size_t kKept = 50;

  // True when the track, with its play time set, is a new play (it is then remembered); false
  // when it is a play the other source has already handed on.
  bool Take(Source source, const history::Track& track);

 private:
  struct Play {
    Source source;
    history::Track track;
  };
  std::deque<Play> plays_;  // oldest first
};

}  // namespace app
