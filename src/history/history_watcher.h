#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/playlist.h"
#include "history/track.h"
#include "platform/clock.h"
#include "platform/file_reader.h"
#include "platform/env.h"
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
std::optional<std::vector<Candidate>> listPlaylists(platform::Env& env, const std::string& folder);

// The newest playlist of the folder by modification time. Of several with the same time, the
// first by name.
Candidate newestHistoryFile(platform::Env& env, const std::string& folder);

// The day a playlist belongs to: midnight in local time of the date in its file name
// ("2024-05-01.m3u", "History 2024-05-01 (2).m3u"), else its modification time.
text::Time fileDay(const std::string& path, text::Time mod);

// Whether the file was last modified strictly before `t`.
bool birthBefore(const platform::FileStatus& status, text::Time t);

// The text without an unfinished UTF-8 sequence at its end (a lead byte followed by fewer
// continuation bytes than it announces): what a line caught in the middle of a character
// holds whole.
std::string_view wholeCharacters(std::string_view text);

// Follows the playlists that VirtualDJ writes in its History folder and hands out the entries
// added since the previous poll. One per run, owned by the poll-and-send loop, used from its
// thread only; never reset. Reads the time through the clock it is given, which must outlive
// it: the time of day for play times and file times, the steady reading for every wait.
//
// What it knows of each playlist (by file name) lasts for the whole run, whether or not the
// last listing showed it: a playlist missing from one listing (renamed away for a moment, a
// status query that failed) goes on where it stood when it is back. Each keeps its own place:
// the reading position, the file's identity, the parser's state and the number of entries
// dealt with (handed out or counted as handled), so following another playlist for a while and
// coming back never hands out an entry twice.
//
// Which playlists are read. Every poll lists the folder (one listing, with sizes and times)
// and reads each playlist whose size or modification time it saw change, and each one with
// something left to read or to decide, in the order the changes were seen (of changes seen by
// the same poll, the earlier modified first). An unchanged folder costs the listing alone.
// Modification times are never compared as absolute times, since they lie (clock skew, files
// copied from another machine, a sync tool or an editor touching an old playlist). `file` and
// `seen` describe the followed playlist: the one whose change was seen last; among those not
// seen to change since the first look, the one modified last, then the first by name.
//
// What counts as handled. What a playlist held when the watcher first saw it counts as
// handled if it was there at the first look into the folder (unless it was modified since the
// first poll, or in the 2 s after that look began: VirtualDJ wrote it just then), or if it
// appeared later but was last modified before the first poll. The first poll may come before
// the first look, while the folder is not there yet (see Begin). That mark covers the entries
// of its complete lines: a line half-written at the first look is new once its line end
// comes (if it only stays the same for the quiet time, it counts as handled). The mark holds
// while the bytes just before it stay the same; a playlist rewritten before it was read (an
// editor changing the line ends) hands out nothing until it has stayed the same for the quiet
// time, and then all it holds counts as handled. From its first read on, a playlist counts in
// entries.
//
// How a playlist is read. Only the bytes after the last complete line read are parsed. The
// playlist is read again from its start when it was replaced (another file identity), when it
// shrank, or when the bytes just before the reading position changed; its entries then count
// by position (those past the number already dealt with are new), and a playlist that now
// holds fewer entries is taken as shorter only once it has stayed the same for the quiet time,
// so a poll that lands inside a rewrite changes nothing. A last line without its line end
// waits until the line end arrives, or until the playlist has stayed the same for the quiet
// time; then it is read once, cut at its last whole UTF-8 character. A line too long to read
// (over kMaxPlaylistLine with its line end) is skipped up to its line end, and told once
// through TakeSkippedLines. A poll reads at most `readPerPoll` bytes (and the rest of the line
// it is in) and goes on at the next poll, so a huge playlist never holds up the loop; no more
// than one line (at most kMaxPlaylistLine bytes) is held in memory.
class HistoryWatcher {
 public:
  // The most bytes of playlists that one poll reads.
  static constexpr size_t kReadPerPoll = size_t{16} << 20;
  // How long a playlist must stay the same before a last line without its line end is read,
  // or before a playlist that lost entries is taken as shorter.
  static constexpr std::chrono::seconds kQuietTime{10};

  // Reads the world through `env`, which must outlive the watcher.
  explicit HistoryWatcher(platform::Env& env, size_t readPerPoll = kReadPerPoll)
      : env_(env), clock_(env.clock()), readPerPoll_(readPerPoll) {}
  HistoryWatcher(const HistoryWatcher&) = delete;
  HistoryWatcher& operator=(const HistoryWatcher&) = delete;

  // The entries added to the playlists since the last poll, playlist by playlist in the
  // order of their changes, each in file order, each with a play time no more than 6 hours
  // old (older or missing ones get the current time). Never fails: every problem reads as
  // nothing new.
  std::vector<Track> Poll();

  // Notes the first poll without looking into the folder, for a tick on which the History
  // folder is not known or cannot be read yet: playlists changed from now on are new when
  // they come to be seen. Poll calls it too.
  void Begin();

  // The paths of the playlists in which the polls since the last call skipped a line too long
  // to read, one per such line (a line is told once, even when its playlist is read again).
  std::vector<std::string> TakeSkippedLines();

  std::string folder;  // the History folder; set by the loop once it is known

  // What carries over from one poll to the next, for a look from outside.
  text::Time started;  // the time of the first poll (or Begin); the zero time before it
  std::string file;    // the playlist followed, once it has been read
  size_t seen = 0;     // how many of its entries, from its start, were dealt with

 private:
  // Where one playlist's reading stands.
  struct Reading {
    explicit Reading(text::Time day) : parser(day) {}
    std::optional<platform::FileIdentity> identity;  // of the file read last
    PlaylistParser parser;  // its state after the line that ends at `pos`
    uint64_t pos = 0;       // after the last complete line read
    bool skipping = false;  // a line over the limit starts at `pos`
    uint64_t skipTo = 0;    // while skipping: how far that line was read
    size_t made = 0;        // the entries that the lines before `pos` made
    size_t seen = 0;        // the entries from the start handed out or counted as handled
    bool recount = false;   // read again from the start: once caught up and quiet, `seen`
                            // becomes what the playlist holds
    bool hold = false;      // hand nothing out until then: all it holds counts as handled
    size_t longLines = 0;   // lines over the limit before `pos` (or the one at it)
    size_t longTold = 0;    // lines over the limit, from the start, told so far
    std::string check;      // the bytes just before `pos`, to notice a rewrite
  };

  // What counts as handled without having been read: the entries of the lines that end at or
  // before `end`, while the bytes just before it are still `check` (unknown: they could not be
  // read).
  struct Mark {
    uint64_t end = 0;
    std::optional<std::string> check;
  };

  // What the watcher knows of one playlist of the folder.
  struct Playlist {
    std::string path;
    uint64_t size = 0;  // size and modification time as last listed
    text::Time mod;
    uint64_t changed = 0;   // the listing that last saw them change; 0: none since the first
    text::Time quietSince;  // steady reading: when a listing last saw them change (or first
                            // saw the playlist)
    bool due = false;       // to be read: changed, or something left to read or to decide
    std::optional<Mark> mark;
    std::unique_ptr<Reading> reading;  // once read
  };

  enum class Look { kFirst, kLater };

  // Lists the folder and notes what changed since the last look. The first look takes what
  // the playlists hold as handled, a later one only for playlists last modified before the
  // first poll. False when the folder cannot be listed.
  bool observe(text::Time now, text::Time steady, Look look);
  // Marks what the playlist holds now as handled.
  void markHandled(Playlist& p);
  // Reads on in the playlist: the entries to hand out, or nothing when it cannot be read.
  // Takes what it reads from `budget`.
  std::optional<std::vector<Track>> readOn(Playlist& p, text::Time steady, size_t& budget);
  // Reads the whole lines after the reading position (up to `budget` bytes) and feeds them to
  // the parser; the bytes of a last line without its line end stay in `line_`. True when the
  // read reached the end.
  bool readLines(Playlist& p, const platform::FileReader& reader, uint64_t size, size_t& budget,
                 std::vector<Track>& out);
  // Deals with the entries in `made_`, the first of which is entry number `first` of the
  // playlist, made by a line that ends at byte `end`: those not dealt with yet go to `out`,
  // unless they count as handled.
  void deal(Playlist& p, size_t first, uint64_t end, std::vector<Track>& out);

  platform::Env& env_;
  platform::Clock& clock_;
  size_t readPerPoll_;
  bool looked_ = false;  // a poll has listed the folder
  uint64_t looks_ = 0;   // listings so far
  std::unordered_map<std::string, Playlist> playlists_;  // by file name, for the whole run
  std::vector<platform::FolderFile> files_;              // the last listing
  std::vector<Playlist*> listed_;                        // its playlists
  std::vector<std::string> skippedLines_;
  std::vector<Track> made_;  // the entries one line made
  std::string block_;        // one read's bytes
  std::string line_;         // a line that runs over the end of a block
};

}  // namespace history
