#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "text/time.h"
#include "text/time_zone.h"

namespace music {

// One track that went on air or comes up next: the record every source produces and the
// service receives.
struct Track {
  std::string Title;
  std::string Artist;   // empty when the source gives none
  text::Time PlayedAt;  // the zero time when unset
  // The title as VirtualDJ's title field holds it, when history reading joined the remix to
  // it for Title ("Song" of "Song (Club Mix)"); empty otherwise. Never written to JSON.
  std::string bareTitle{};
  // How long the song lasts, as the history gives it; zero when unknown. Never written to JSON.
  text::Duration length{};

  // Whether PlayedAt is the time the source gave the play. False for a history entry
  // without a time of its own, or with one over 6 hours old, which carries the time it was
  // read instead. Never written to JSON.
  bool ownTime = true;

  // The same song, whichever source read it: title and artist equal under simple case
  // folding, ignoring one pair of quotes (double or single) around either, as live reading
  // drops them, and with a title that also goes by its bareTitle, as live reading names the
  // song without the remix. PlayedAt plays no part. Compares in place, without allocating.
  bool same(const Track& other) const;
};

// How long a song without a known length may still be playing after its play time.
inline constexpr std::chrono::minutes kUnknownLength{10};

// The time by which the play has surely ended: its play time and its length, or
// kUnknownLength when the length is unknown.
text::Time playEnd(const Track& track);

// An ordered list of tracks that may also be absent; absent and empty differ only in JSON.
using TrackList = std::optional<std::vector<Track>>;

// Appends the compact JSON form of a track ({"title":…,"artist":…,"playedAt":…}, "artist" only
// when not empty), its play time in the zone's local time. False, with `out` unspecified, when
// the time cannot be written.
bool appendTrackJson(std::string& out, const Track& track, const text::TimeZone& zone);

// Appends the tracks as a JSON array. False when a track cannot be written.
bool appendTrackArrayJson(std::string& out, const std::vector<Track>& tracks,
                          const text::TimeZone& zone);

// Appends a list: null when absent, [] when empty. False when a track cannot be written.
bool appendTrackListJson(std::string& out, const TrackList& list, const text::TimeZone& zone);

}  // namespace music
