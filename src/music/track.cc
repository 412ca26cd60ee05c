#include "music/track.h"

#include "text/case.h"
#include "text/json_writer.h"

namespace music {

bool Track::same(const Track& other) const {
  return text::equalFold(Title, other.Title) && text::equalFold(Artist, other.Artist);
}

text::Time playEnd(const Track& track) {
  const text::Duration length =
      track.length > text::Duration::zero() ? track.length : text::Duration(kUnknownLength);
  return track.PlayedAt + length;
}

bool appendTrackJson(std::string& out, const Track& track, const platform::TimeZone& zone) {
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
                          const platform::TimeZone& zone) {
  out += '[';
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (i > 0) out += ',';
    if (!appendTrackJson(out, tracks[i], zone)) return false;
  }
  out += ']';
  return true;
}

bool appendTrackListJson(std::string& out, const TrackList& list, const platform::TimeZone& zone) {
  if (!list) {
    out += "null";
    return true;
  }
  return appendTrackArrayJson(out, *list, zone);
}

}  // namespace music
