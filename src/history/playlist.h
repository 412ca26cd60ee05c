#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/track.h"
#include "platform/local_time.h"
#include "text/time.h"

namespace history {

// The longest line a playlist may hold, counting its line feed. A longer line is skipped.
inline constexpr size_t kMaxPlaylistLine = 1 << 20;

// Whether a line of `length` bytes, its line feed not counted, is longer than a playlist may hold
// (it is skipped, up to and with its line feed).
constexpr bool overlongLine(size_t length) { return length >= kMaxPlaylistLine; }

// Turns the lines of a VirtualDJ history playlist, fed one at a time in file order, into the
// tracks it describes, in file order. The lines are taken as UTF-8; `day` is a point in time
// whose local date (in `zone`) is the day the playlist belongs to, for the clock times
// ("<time>21:05</time>") inside it. Never fails: lines that make no entry are skipped.
// The same lines and day always give the same entries.
//
// Entry lines ("#EXTVDJ:" with <title>, <artist>, <remix>, <lastplaytime>, <time>,
// <songlength> in seconds) make an entry each; one without a title takes its title from the
// file name on the next path line.
// Info lines ("#EXTINF:duration,Artist - Title") name the entry of the next path line.
// A clock time earlier than the one of the entry line before it belongs to the next day (a
// set that runs past midnight stays in the playlist of the day it began). A line that is no
// valid UTF-8 keeps its UTF-8 sequences, and each byte outside them is read as Windows-1252,
// the code page of old tags.
//
// What a line leaves waiting for the next (an info line, an entry line without a title, the
// clock time of the last entry line) carries over, so that a playlist can be read in pieces as
// it grows: the pieces give what the whole text gives. Copyable, so that a reader can try a
// last, unfinished line on a copy. The zone must outlive it.
class PlaylistParser {
 public:
  PlaylistParser(const platform::TimeZone& zone, text::Time day) : zone_(&zone), day_(day) {}

  // The day that clock times of the lines fed from now on refer to (see above), as
  // far as the clock times before them have not moved on past midnight.
  void SetDay(text::Time day) {
    if (day != day_) date_.reset();
    day_ = day;
  }

  // Feeds one line, without its LF (one CR at its end is dropped). An entry that the line
  // completes is appended to `out`.
  void Feed(std::string_view line, std::vector<music::Track>& out);

 private:
  enum class Pending {
    None,
    Info,      // an "#EXTINF:" line
    Untitled,  // an "#EXTVDJ:" line without a title: the file name will give it
  };

  void entryLine(std::string_view line, std::vector<music::Track>& out);
  void pathLine(std::string_view line, std::vector<music::Track>& out);
  // The point in time of a clock time on the playlist's day, moved on by the day changes seen.
  text::Time clockTime(int minuteOfDay);

  const platform::TimeZone* zone_;
  text::Time day_;
  Pending pending_ = Pending::None;
  std::string info_;       // the pending info line
  music::Track untitled_;  // artist and play time of a pending untitled entry line
  std::string untitledRemix_;
  int lastMinute_ = -1;              // the clock time of the last entry line that had one
  int64_t dayOffset_ = 0;            // days after `day_` that the clock times have reached
  std::optional<text::Civil> date_;  // the local date of day `dateOffset_`, once worked out
  int64_t dateOffset_ = 0;
};

// The title that a path line gives when nothing else names the track: the last element of the
// path ("\" and "/" both separate; a drive or network-share prefix is no element) without its
// extension. "C:\Music\Intro.mp3" gives "Intro"; "live.set.flac" gives "live.set". A line
// with a scheme ("netsearch://td172486431", "https://…": a streamed track) names no file and
// gives nothing; an entry that only it could name makes none.
std::string_view fileTitle(std::string_view path);

}  // namespace history
