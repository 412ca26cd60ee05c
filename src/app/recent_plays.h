#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

#include "music/track.h"

namespace app {

// Where a track was read: live over Network Control, or from VirtualDJ's history playlists.
enum class Source { Live, History };

// The plays the loop handed on lately, so that one play read by both sources goes out once.
class RecentPlays {
 public:
  static constexpr std::chrono::minutes kSamePlayWithin{3};
  static constexpr std::chrono::minutes kOnAirWithin{20};
  static constexpr std::size_t kKept = 1000;

  // True when the track, with its play time set, is a new play (it is then remembered); false
  // when it is a play the other source has already handed on. `ownTime` is false for a
  // history entry that carries the time it was read instead of one of its own.
  //
  // A track from one source is a play the other source already handed on when that source
  // handed on the same song (title and artist, ignoring case and one pair of quotes around
  // either, as live reading drops them; a history title also counts without the remix that
  // history reading joined to it, as live reading names it without) at a play time no more than
  // kSamePlayWithin apart, or up to kOnAirWithin apart when no other song was handed on with a
  // time between the two: the song stayed on air, and one source timed it from the middle (live
  // reading that came back during a long track), the other from its start. Of several such
  // plays the nearest in time is the one; it is paired with the track, which is dropped, and a
  // paired play stands for no other. Every other track is a new play and is remembered; a track
  // played again, after another, is such a new play.
  //
  // The history may bring a play long after live reading posted it: going back to the history
  // after hours of live reading reads everything VirtualDJ logged meanwhile, in order. So the
  // newest kKept plays are kept, more than a night holds. A history entry without a play time of
  // its own (the history watcher gives it the time it was read, as it does to one over 6 hours
  // old) is the oldest unpaired play of the same song that live reading handed on, if any.
  bool Take(Source source, const music::Track& track, bool ownTime = true);

  // Remembers a play that history reading counted as handled at its first look (logged before
  // the start), with its play time, without handing it on: a live track that is such a play
  // goes out, since nothing posted it, and is paired with it, so that it stands for no later
  // history entry (a replay of the song that was on air at the start).
  void Handled(const music::Track& track);

 private:
  struct Play {
    Source source;
    music::Track track;
    bool paired = false;    // a track of the other source was taken as this play
    bool handedOn = false;  // false for a play counted as handled
  };
  void remember(Play play);
  // Whether a play of another song was handed on with a time strictly between a and b.
  bool otherSongBetween(const music::Track& track, text::Time a, text::Time b) const;

  std::deque<Play> plays_;  // in the order handed on
};

}  // namespace app
