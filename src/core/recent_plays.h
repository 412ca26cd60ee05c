#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

#include "core/source.h"
#include "music/track.h"

namespace core {

// The plays the loop handed on lately, so that one play read by both sources goes out once.
class RecentPlays {
 public:
  static constexpr std::chrono::minutes kSamePlayWithin{3};
  static constexpr std::chrono::minutes kOnAirWithin{20};
  static constexpr std::size_t kKept = 1000;

  // True when the track, with its play time set, is a new play (it is then remembered); false
  // when it is a play already handed on.
  //
  // A track from one source is a play the other source already handed on when that source
  // handed on the same song (music::Track::same) at a play time no more than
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
  // its own (music::Track::ownTime false: it carries the time it was read, as one over 6 hours
  // old does) is the oldest unpaired play of the same song that live reading handed on, if any.
  //
  // VirtualDJ logs a play again when it is closed and opened again. A history entry with a
  // time of its own is a play already remembered when a remembered play of the same song has
  // that time, to the second, whatever its source. It is also the play handed on last (by
  // either source) when that play is of the same song, no other song came between, and the
  // entry's time falls before that play could have ended (music::playEnd; a play paired with a
  // history entry knows its song's length from it): the same play resumed. An entry after the
  // song's end is an encore, a new play.
  //
  // A live track is the play handed on last by an earlier run (Restore) when that play is of
  // the same song and the track came on air within kOnAirWithin of it, or before its song's
  // length was over: the song was still on air when the program started again.
  bool Admit(Source source, const music::Track& track);

  // Remembers a play that history reading counted as handled at its first look (logged before
  // the start), with its play time, without handing it on: a live track that is such a play
  // goes out, since nothing posted it, and is paired with it, so that it stands for no later
  // history entry (a replay of the song that was on air at the start).
  void Handled(const music::Track& track);

  // A play as remembered.
  struct Play {
    Source source;
    music::Track track;
    bool paired = false;    // a track of the other source was taken as this play
    bool handedOn = false;  // false for a play counted as handled
    bool earlier = false;   // remembered from an earlier run
  };
  // Remembers a play of an earlier run, in the order they were handed on, before any Admit.
  void Restore(Play play);
  // The plays remembered, in the order handed on.
  const std::deque<Play>& plays() const { return plays_; }

 private:
  void remember(Play play);
  // The play handed on last, if any.
  const Play* lastHandedOn() const;
  // Whether a play of another song was handed on with a time strictly between a and b.
  bool otherSongBetween(const music::Track& track, text::Time a, text::Time b) const;

  std::deque<Play> plays_;  // in the order handed on
};

}  // namespace core
