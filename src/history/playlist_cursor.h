#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "history/playlist.h"
#include "music/track.h"
#include "platform/env.h"
#include "platform/file_reader.h"
#include "text/time.h"

namespace history {

// The text without an unfinished UTF-8 sequence at its end (a lead byte followed by fewer
// continuation bytes than it announces): what a line caught in the middle of a character
// holds whole.
std::string_view wholeCharacters(std::string_view text);

// An entry of a playlist as the cursor reads it, with what tells its play apart from the others
// wherever the playlist is copied, renamed or rewritten: its song and its anchor, the entry's
// own play time or, for an entry without one, that of the nearest entry before it with one
// (the playlist's date when none comes before), and how many entries before it with the same
// anchor are the same song.
struct Entry {
  music::Track track;  // with the parser's play time; the zero time when it has none
  text::Time anchor;
  uint32_t repeat = 0;
  size_t index = 0;      // its number in the playlist, from 0
  bool handled = false;  // what the playlist held at the first look, or while it was held back
};

// Where the reading of one playlist stands, and the reading on from there: HistoryWatcher keeps
// one for each playlist of the History folder, for the whole run. It hands out every entry the
// lines make, once per reading of the file; which of them are new plays is the watcher's
// business.
class PlaylistCursor {
 public:
  // Reads through `env`, which must outlive the cursor. `dated`: the date the playlist's name
  // gives (see fileDay), the zero time when it gives none.
  PlaylistCursor(platform::Env& env, std::string path, text::Time dated)
      : env_(env), path_(std::move(path)), dated_(dated), anchor_(dated) {}

  // Counts what the playlist holds now as handled, without reading it: the entries of its
  // complete lines, and those of a last line without its line end if the playlist is still
  // that long once it is quiet. A line begun and ended later is not. This holds while the
  // bytes before that point stay the same; of a playlist rewritten before the reading reached
  // it, everything read counts as handled until it is quiet. Before the first read only.
  // `listedSize`: the size to go by when the file cannot be read now.
  void MarkHandled(uint64_t listedSize);

  // What one read gives.
  struct Step {
    size_t longLines = 0;  // lines over the limit met for the first time
    bool settled = false;  // read to the end, with nothing left to read or to decide
  };

  // Reads on from where the last read stopped, taking the bytes it reads from `budget`; once
  // the budget is spent, only to the end of the line it is in. `day`: the day the playlist
  // belongs to (see PlaylistParser::SetDay); `quiet`: the playlist has stayed the same long
  // enough to take it as it is. Nothing when the file cannot be opened or measured.
  // Each entry read goes to `take`, in file order.
  //
  // Only the bytes after the last complete line read are parsed. The playlist is read again from
  // its start, and all its entries handed out again, when it was replaced (another file
  // identity), when it shrank, or when the bytes just before the reading position changed. A
  // last line without its line end waits until the line end arrives, or until the playlist is
  // quiet (has stayed the same for a while); then it is read once, cut at its last whole UTF-8
  // character, on a copy of the parser, and its entry is not handed out again when the line end
  // comes. A line too long to read (over kMaxPlaylistLine with its line end) is skipped up to its
  // line end, and counted once. No more than one line is held in memory, and only while a read
  // runs.
  std::optional<Step> ReadOn(text::Time day, bool quiet, size_t& budget,
                             const std::function<void(Entry&)>& take);

  const std::string& path() const { return path_; }
  // Whether a read has opened the playlist.
  bool begun() const { return begun_; }

 private:
  // What counts as handled without having been read: the entries of the lines that end at or
  // before byte `end`, while the bytes just before it are still `check` (unknown: they could
  // not be read). Where the reading reaches it, those entries join the ones dealt with.
  struct HandledMark {
    uint64_t end = 0;
    std::optional<std::string> check;
  };
  struct Pass;

  // Whether the playlist changed in a way that appending does not explain.
  bool rewritten(const platform::FileReader& reader, uint64_t size) const;
  // Goes back to the start of the playlist, keeping what was dealt with and told.
  void restart(text::Time day);
  // Drops the handled mark when what it covers was rewritten.
  void checkMark(const platform::FileReader& reader, uint64_t size);
  // Reads the whole lines after the reading position and feeds them to the parser; the bytes
  // of a last line without its line end stay in the pass. True when the read reached the end.
  bool readLines(Pass& pass);
  // Skips the line that starts at the reading position.
  void startSkipping(Pass& pass);
  // Feeds one complete line, which ends at the reading position.
  void takeLine(std::string_view line, Pass& pass);
  // Reads the last line, which has no line end, on a copy of the parser.
  void takeLastLine(uint64_t size, Pass& pass);
  // Gives the entries the parser just made their anchors, counting on from `anchor` and
  // `sameAnchor`.
  void identify(text::Time& anchor, std::unordered_map<std::string, uint32_t>& sameAnchor,
                Pass& pass) const;
  // Hands out the entries the parser just made, the first of which is entry number `first`,
  // as far as they were not handed out yet; as handled when `handled`.
  void deal(size_t first, bool handled, Pass& pass);

  platform::Env& env_;
  std::string path_;
  text::Time dated_;
  bool begun_ = false;
  std::optional<platform::FileIdentity> identity_;  // of the file read last
  PlaylistParser parser_{env_.clock().zone(),
                         text::Time{}};  // its state after the line that ends at `pos_`
  uint64_t pos_ = 0;                     // after the last complete line read
  bool skipping_ = false;                // a line over the limit starts at `pos_`
  uint64_t skipTo_ = 0;                  // while skipping: how far that line was read
  size_t made_ = 0;                      // the entries that the lines before `pos_` made
  text::Time anchor_;                    // the anchor of the last of them
  // The songs among them with that anchor ("title\x1F" "artist"), and how many of each.
  std::unordered_map<std::string, uint32_t> sameAnchor_;
  size_t dealt_ = 0;      // the entries from the start handed out
  bool hold_ = false;     // all it holds counts as handled until it is caught up and quiet
  size_t longLines_ = 0;  // lines over the limit before `pos_` (or the one at it)
  size_t longTold_ = 0;   // lines over the limit, from the start, counted so far
  std::string check_;     // the bytes just before `pos_`, to notice a rewrite
  std::optional<HandledMark> mark_;
};

}  // namespace history
