#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/playlist.h"
#include "history/track.h"
#include "platform/clock.h"
#include "platform/file_reader.h"
#include "platform/fs.h"
#include "text/time.h"

namespace history {

// A playlist found in the History folder.
struct Candidate {
  std::string path;  // empty when there is none
  text::Time mod;    // its modification time; the zero time when there is none
  uint64_t size = 0;
};

// The ".m3u" playlists of the folder (the name's ending in any letter case), not looking into
// subfolders: regular files only, in name order. Nothing when the folder cannot be listed.
std::optional<std::vector<Candidate>> listPlaylists(const std::string& folder);

// The newest playlist of the folder by modification time. Of several with the same time, the
// first by name.
Candidate newestHistoryFile(const std::string& folder);

// The day a playlist belongs to: midnight in local time of the date in its file name
// ("2024-05-01.m3u", "History 2024-05-01 (2).m3u"), else its modification time.
text::Time fileDay(const std::string& path, text::Time mod);

// Whether the file was last modified strictly before `t`.
bool birthBefore(const platform::FileStatus& status, text::Time t);

// Follows the playlist that VirtualDJ is writing in its History folder and hands out the
// entries added since the previous poll. One per run, owned by the poll-and-send loop, used
// from its thread only; never reset. Reads the time through the clock it is given, which must
// outlive it.
//
// Which playlist is followed. Modification times are not compared as absolute times, since
// they lie (clock skew, files copied from another machine, a sync tool or an editor touching
// an old playlist). The watcher notes, per playlist, when one of its polls saw the size or the
// modification time change, and follows the playlist whose change it saw last; among those it
// has not seen change since its first poll, the one modified last, then the first by name.
// What a playlist held when the watcher first saw it counts as handled if it was there at the
// first look into the folder (unless it was modified since the first poll, or in the 2 s after
// that look began: VirtualDJ wrote it just then), or if it appeared later but was last modified
// before the first poll. The first poll may come before the first look, while the folder is
// not there yet (see Begin). Each
// playlist keeps its own place (the reading position, the file's identity, the parser's state
// and the number of entries dealt with), so following another playlist for a while and coming
// back never hands out an entry twice. So a future-dated or touched old playlist posts
// nothing old, and the next append to today's playlist is read from where it stood.
//
// How a playlist is read. Only the bytes after the last complete line read are parsed. The
// playlist is read again from its start when it was replaced (another file identity), when it
// shrank, or when the bytes just before the reading position changed; its entries then count
// by position as before (those past the number already dealt with are new). A last line
// without its line end waits until the line end arrives, or until the playlist has stayed the
// same for 10 s; then it is read (once). A poll reads at most `readPerPoll` bytes and goes on
// at the next poll, so a huge playlist never holds up the loop; no more than one line
// (at most kMaxPlaylistLine bytes) is held in memory.
class HistoryWatcher {
 public:
  // The most bytes of playlists that one poll reads.
  static constexpr size_t kReadPerPoll = size_t{16} << 20;
  // How long a last line without its line end must stay unchanged before it is read.
  static constexpr std::chrono::seconds kQuietTime{10};

  explicit HistoryWatcher(platform::Clock& clock, size_t readPerPoll = kReadPerPoll)
      : clock_(clock), readPerPoll_(readPerPoll) {}
  HistoryWatcher(const HistoryWatcher&) = delete;
  HistoryWatcher& operator=(const HistoryWatcher&) = delete;

  // The entries added to the followed playlist since the last poll, in file order, each with a
  // play time no more than 6 hours old (older or missing ones get the current time). Never
  // fails: every problem reads as nothing new.
  std::vector<Track> Poll();

  // Notes the first poll without looking into the folder, for a tick on which the History
  // folder is not known or cannot be read yet: playlists changed from now on are new when
  // they come to be seen. Poll calls it too.
  void Begin();

  // Counts everything the playlists hold now (their complete lines) as handled: only what is
  // added from here on is handed out. For going back to the history after reading live, when
  // what was logged meanwhile is the live reading's.
  void SkipToEnd();

  std::string folder;  // the History folder; set by the loop once it is known

  // What carries over from one poll to the next, for a look from outside.
  text::Time started;  // the time of the first poll (or Begin); the zero time before it
  std::string file;    // the playlist followed at the last successful read
  size_t seen = 0;     // how many of its entries, from its start, were dealt with

 private:
  // Where one playlist's reading stands.
  struct Reading {
    explicit Reading(text::Time day) : parser(day) {}
    std::optional<platform::FileIdentity> identity;  // of the file read last
    PlaylistParser parser;  // its state after the line that ends at `pos`
    uint64_t pos = 0;       // after the last complete line read
    size_t made = 0;        // the entries that the lines before `pos` made
    size_t seen = 0;        // the entries from the start handed out or counted as handled
    bool ended = false;     // a line over the limit ended the parse
    bool recount = false;   // read again from the start, not yet to the end: `seen` may drop
    std::string check;      // the bytes just before `pos`, to notice a rewrite
    std::optional<uint64_t> doneSize;  // the size at which everything there was got read
  };

  // What the watcher knows of one playlist of the folder.
  struct Playlist {
    uint64_t size = 0;  // size and modification time as last listed
    text::Time mod;
    text::Time changed;    // when a poll saw them change; the zero time: not since the first poll
    uint64_t handled = 0;  // entries of lines that end at or before this byte count as handled
    bool listed = false;
    std::unique_ptr<Reading> reading;  // once followed
  };

  enum class Look { kFirst, kLater, kSkip };

  // Lists the folder and notes what changed since the last look. The first look takes what
  // the playlists hold as handled, a later one only for playlists last modified before the
  // first poll; kSkip takes everything as handled. False when the folder cannot be listed.
  bool observe(text::Time now, Look look);
  // Reads on in the followed playlist: the entries to hand out, or nothing when it cannot be
  // read.
  std::optional<std::vector<Track>> readOn(const std::string& path, Playlist& playlist,
                                           text::Time now);

  platform::Clock& clock_;
  size_t readPerPoll_;
  bool looked_ = false;  // a poll has listed the folder
  std::map<std::string, Playlist> playlists_;  // by path
  std::string block_;                          // one read's bytes
  std::string line_;                           // a line that runs over the end of a block
};

}  // namespace history
