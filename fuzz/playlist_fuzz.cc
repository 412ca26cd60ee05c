// History playlists from arbitrary bytes: the entries they give, and those entries as the
// service receives them.

#include <nlohmann/json.hpp>

#include "check.h"
#include "history/playlist.h"
#include "history/track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  const text::Time day = text::Time::fromUnix(1718013600);  // 2024-06-10 10:00 UTC
  const std::vector<history::Track> tracks = history::parseHistory(in, day);

  std::string json;
  if (history::appendTrackArrayJson(json, tracks)) {
    const nlohmann::json back = nlohmann::json::parse(json, nullptr, false);
    fuzz::require(back.is_array() && back.size() == tracks.size(), "entries go out as JSON");
    for (size_t i = 0; i < tracks.size(); ++i) {
      fuzz::require(back[i]["title"] == fuzz::asRead(tracks[i].Title), "titles go out as read");
    }
  }

  const std::string_view title = history::fileTitle(in);
  fuzz::require(title.empty() || (title.data() >= in.data() &&
                                  title.data() + title.size() <= in.data() + in.size()),
                "a file title is part of its path");
  return 0;
}
