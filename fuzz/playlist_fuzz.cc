// History playlists from arbitrary bytes: the entries they give, the same entries when the
// playlist is read in two pieces as it grows, and those entries as the service receives them.

#include <algorithm>
#include <nlohmann/json.hpp>

#include "check.h"
#include "history/playlist_test_support.h"
#include "music/track.h"
#include "platform/local_time.h"

namespace {

using fuzz::require;

// Feeds the lines of `text`, the last one also when no line feed ends it.
void feedLines(history::PlaylistParser& parser, std::string_view text,
               std::vector<music::Track>& out) {
  while (!text.empty()) {
    const size_t lf = std::min(text.find('\n'), text.size());
    parser.Feed(text.substr(0, lf), out);
    text.remove_prefix(std::min(lf + 1, text.size()));
  }
}

bool sameEntries(const std::vector<music::Track>& a, const std::vector<music::Track>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Title != b[i].Title || a[i].Artist != b[i].Artist || a[i].PlayedAt != b[i].PlayedAt) {
      return false;
    }
  }
  return true;
}

// The lines up to a line end near the middle; then the unfinished line after them tried on a
// copy of the parser, as the history watcher does while the line is being written; then the rest.
std::vector<music::Track> readInPieces(std::string_view in, text::Time day) {
  const size_t lf = in.rfind('\n', in.size() / 2);
  const size_t cut = lf == std::string_view::npos ? 0 : lf + 1;
  history::PlaylistParser parser(platform::systemTimeZone(), day);
  std::vector<music::Track> made;
  feedLines(parser, in.substr(0, cut), made);
  {
    history::PlaylistParser copy = parser;
    std::vector<music::Track> tried = made;
    const std::string_view rest = in.substr(cut);
    copy.Feed(rest.substr(0, rest.find('\n')), tried);
  }
  feedLines(parser, in.substr(cut), made);
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  const text::Time day = text::Time::fromUnix(1718013600);  // 2024-06-10 10:00 UTC
  const std::vector<music::Track> tracks =
      history::parseHistory(in, day, platform::systemTimeZone());
  require(sameEntries(readInPieces(in, day), tracks), "a playlist read in pieces gives the same");

  std::string json;
  if (music::appendTrackArrayJson(json, tracks, platform::systemTimeZone())) {
    const nlohmann::json back = nlohmann::json::parse(json, nullptr, false);
    require(back.is_array() && back.size() == tracks.size(), "entries go out as JSON");
    for (size_t i = 0; i < tracks.size(); ++i) {
      require(back[i]["title"] == fuzz::asRead(tracks[i].Title), "titles go out as read");
    }
  }

  const std::string_view title = history::fileTitle(in);
  require(title.empty() ||
              (title.data() >= in.data() && title.data() + title.size() <= in.data() + in.size()),
          "a file title is part of its path");
  return 0;
}
