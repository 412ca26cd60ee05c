#pragma once

// Test support for the tests, fuzz targets and benchmarks: a whole playlist parsed at once, and
// the newest playlist of a folder, the simple way.

#include <string>
#include <string_view>
#include <vector>

#include "history/folders.h"
#include "history/paths.h"
#include "history/playlist.h"
#include "music/track.h"
#include "platform/env.h"
#include "platform/local_time.h"
#include "text/time.h"

namespace history {

// The tracks that a VirtualDJ history playlist describes, in file order: every line of `text`
// (cut at each LF; the last may lack it; a line too long to read is skipped) fed to one
// PlaylistParser for `day` (see PlaylistParser for what makes an entry). The same text and day
// always give the same entries, whatever pieces a reader feeds them in.
inline std::vector<music::Track> parseHistory(std::string_view text, text::Time day,
                                              const platform::TimeZone& zone) {
  std::vector<music::Track> entries;
  PlaylistParser parser(zone, day);
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (!overlongLine(line.size())) parser.Feed(line, entries);
  }
  return entries;
}

// A playlist file of the History folder, as the folder's listing shows it.
struct PlaylistFile {
  std::string path;     // empty when there is none
  text::Time modified;  // the zero time when there is none
};

// The newest playlist of the folder by modification time: a regular file with a playlist's
// name (isPlaylistName) of the folder itself, not of its subfolders. Of several with the same
// time, the first by name. None when there is none or the folder cannot be listed.
inline PlaylistFile newestHistoryFile(platform::Env& env, const std::string& folder) {
  std::vector<platform::FolderFile> files;
  if (env.ListFolder(folder, files)) return {};
  PlaylistFile newest;
  for (const platform::FolderFile& f : files) {
    if (!f.regular || !isPlaylistName(f.name)) continue;
    const std::string path = joinPath({folder, f.name});
    if (newest.path.empty() || f.modified > newest.modified ||
        (f.modified == newest.modified && path < newest.path)) {
      newest = PlaylistFile{path, f.modified};
    }
  }
  return newest;
}

}  // namespace history
