#pragma once

#include <string_view>
#include <vector>

#include "history/track.h"
#include "text/time.h"

namespace history {

// The longest line a playlist may hold, counting its line feed. A longer line ends the parse.
inline constexpr size_t kMaxPlaylistLine = 1 << 20;

// The tracks that a VirtualDJ history playlist describes, in file order. `text` is the whole
// file, taken as UTF-8; `day` is a point in time whose local date is the day the playlist
// belongs to, for the clock times ("<time>21:05</time>") inside it. Never fails: lines that
// make no entry are skipped, and a line too long to read ends the parse with the entries made
// before it. The same text and day always give the same entries.
//
// Entry lines ("#EXTVDJ:" with <title>, <artist>, <remix>, <lastplaytime>, <time>) make an
// entry each; one without a title takes its title from the file name on the next path line.
// Info lines ("#EXTINF:duration,Artist - Title") name the entry of the next path line. A line
// that is no valid UTF-8 is read as Windows-1252, the code page of old tags.
std::vector<Track> parseHistory(std::string_view text, text::Time day);

// The title that a path line gives when nothing else names the track: the last element of the
// path ("\" and "/" both separate; a drive or network-share prefix is no element) without its
// extension. "C:\Music\Intro.mp3" gives "Intro"; "live.set.flac" gives "live.set".
std::string_view fileTitle(std::string_view path);

}  // namespace history
