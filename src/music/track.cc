/*
 * Decides whether two tracks are the same song, when a play has ended, and how tracks are written
 * as JSON. The JSON functions build on each other, list on array on track, all appending to one
 * string and passing a failure straight up.
 */
#include "music/track.h"

#include <string_view>

#include "text/case.h"
#include "text/json_writer.h"
#include "text/quotes.h"

namespace music {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return text::equalFold(text::withoutQuotes(a), text::withoutQuotes(b));
}

// Whether the track goes by the title: as given or, when history reading joined a remix to
// it, without.
bool goesBy(const Track& t, std::string_view title) {
  // Without the empty check, a track that has no bareTitle would match any empty title.
  return sameName(t.Title, title) || (!t.bareTitle.empty() && sameName(t.bareTitle, title));
}

}  // namespace

// Not transitive: "Song (Dub)" with bareTitle "Song" matches a plain "Song" and a plain "Song
// (Dub)", yet those two differ. Don't use it as a key for grouping.
bool Track::same(const Track& other) const {
  return sameName(Artist, other.Artist) &&
         (goesBy(*this, other.Title) ||
          (!other.bareTitle.empty() && goesBy(*this, other.bareTitle)));
}

text::Time playEnd(const Track& track) {
  // A negative length counts as unknown too.
  const text::Duration length =
      track.length > text::Duration::zero() ? track.length : text::Duration(kUnknownLength);
  return track.PlayedAt + length;
}

bool appendTrackJson(std::string& out, const Track& track, const text::TimeZone& zone) {
  // The offset is the one in force at the play time, so a summer play keeps summer time when
  // written in winter.
  const auto playedAt = text::timeText(track.PlayedAt, zone.LocalOffset(track.PlayedAt));
  if (!playedAt) return false;
  out += "{\"title\":";
  text::appendJsonString(out, track.Title);
  if (!track.Artist.empty()) {
    out += ",\"artist\":";
    text::appendJsonString(out, track.Artist);
  }
  out += ",\"playedAt\":";
  text::appendJsonString(out, *playedAt);
  out += '}';
  return true;
}

bool appendTrackArrayJson(std::string& out, const std::vector<Track>& tracks,
                          const text::TimeZone& zone) {
  out += '[';
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (i > 0) out += ',';
    // A failure leaves the '[' and the tracks before it in `out`, so the caller has to discard the
    // text.
    if (!appendTrackJson(out, tracks[i], zone)) return false;
  }
  out += ']';
  return true;
}

bool appendTrackListJson(std::string& out, const TrackList& list, const text::TimeZone& zone) {
  if (!list) {
    out += "null";
    return true;
  }
  return appendTrackArrayJson(out, *list, zone);
}

}  // namespace music
