#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/track.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "text/time.h"

namespace history {

// A playlist found in the History folder.
struct Candidate {
  std::string path;  // empty when there is none
  text::Time mod;    // its modification time; the zero time when there is none
};

// The newest ".m3u" playlist (by modification time; the name's ending in any letter case) of
// the folder, not looking into subfolders. Of several with the same time, the first by name.
Candidate newestHistoryFile(const std::string& folder);

// The day a playlist belongs to: midnight in local time of the date in its file name
// ("2024-05-01.m3u", "History 2024-05-01 (2).m3u"), else its modification time.
text::Time fileDay(const std::string& path, text::Time mod);

// Whether the file was last modified strictly before `t`.
bool birthBefore(const platform::FileStatus& status, text::Time t);

// Follows the newest playlist of VirtualDJ's History folder and hands out the entries added
// since the previous poll. One per run, owned by the poll-and-send loop, used from its thread
// only; never reset. Reads the time through the clock it is given, which must outlive it.
class HistoryWatcher {
 public:
  explicit HistoryWatcher(platform::Clock& clock) : clock_(clock) {}
  HistoryWatcher(const HistoryWatcher&) = delete;
  HistoryWatcher& operator=(const HistoryWatcher&) = delete;

  // The entries added to the newest playlist since the last poll, in file order, each with a
  // play time no more than 6 hours old (older or missing ones get the current time). A
  // playlist last modified before the first poll counts as handled already. Never fails:
  // every problem reads as nothing new.
  std::vector<Track> Poll();

  std::string folder;  // the History folder; set by the loop once it is known

  // What carries over from one poll to the next.
  text::Time started;  // the time of the first poll; the zero time before it
  std::string file;    // the playlist followed at the last successful read
  size_t seen = 0;     // how many of its entries, from its start, were handled

 private:
  platform::Clock& clock_;
};

}  // namespace history
