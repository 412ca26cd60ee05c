#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/play_keys.h"
#include "history/playlist_cursor.h"
#include "history/rereading.h"
#include "music/track.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "text/time.h"

namespace history {

// The day a playlist belongs to: midnight in the zone's local time of the date in its file name
// ("2024-05-01.m3u", "History 2024-05-01 (2).m3u"), else its modification time.
text::Time fileDay(const std::string& path, text::Time modified, const platform::TimeZone& zone);

// Whether the file was last modified strictly before `t`.
bool birthBefore(const platform::FileStatus& status, text::Time t);

// Follows the playlists that VirtualDJ writes in its History folder and hands out the plays
// logged since the previous poll. One per run, owned by the poll-and-send loop, used from its
// thread only; never reset. Reads the time through the Env's clock: the time of day for play
// times and file times, the steady reading for every wait.
class HistoryWatcher {
 public:
  // The most bytes of playlists that one poll reads.
  static constexpr size_t kReadPerPoll = size_t{16} << 20;
  // How long a playlist must stay the same before a last line without its line end is read.
  static constexpr std::chrono::seconds kQuietTime{10};

  // Reads the world through `env`, which must outlive the watcher.
  explicit HistoryWatcher(platform::Env& env, size_t readPerPoll = kReadPerPoll)
      : env_(env), readPerPoll_(readPerPoll) {}
  HistoryWatcher(const HistoryWatcher&) = delete;
  HistoryWatcher& operator=(const HistoryWatcher&) = delete;

  // The plays that the playlists show and no poll has handed out or counted as handled,
  // playlist by playlist in the order of their changes, each in file order, each with a play
  // time no more than 6 hours old (older or missing ones get the current time, and ownTime
  // false; one more than 12 hours ahead, a set begun before midnight logged in the new day's
  // playlist, moves back a day first). Never fails: every problem reads as nothing new.
  //
  // Plays, not positions. A play handed out or counted as handled is remembered by what it is:
  // its entry's title and artist, its anchor and its repeat count (see Entry: the entry's own
  // play time; for an entry without one, that of the nearest entry before it with one, else the
  // date in the playlist's name). An entry whose play is remembered is no news, whichever
  // playlist, file or name it is read from, so a playlist renamed, copied, rewritten or made
  // anew after its folder was deleted hands out only the plays not handled yet. A playlist read
  // again from its start (rewritten, truncated and written again) also knows the entries it
  // read before (see Rereading): an entry with a time of its own that stands where a play of
  // that time stood, among the same neighbours, is that play under an edited title; one that
  // lost its time (a plain re-save, "#EXTINF" lines only) is the play of its song read before,
  // in order. Only entries past those are news. The newest
  // kRemembered plays are kept (a few nights). An entry with a time of its own more than 6 hours
  // before the first poll, and before now, is no news either: an old playlist restored into the
  // folder.
  //
  // What it knows of each playlist (by file name) lasts for the whole run, whether or not the
  // last listing showed it: a playlist missing from one listing (renamed away for a moment, a
  // status query that failed) goes on where it stood when it is back. Each keeps its own place:
  // the reading position, the file's identity and the parser's state, so an unchanged playlist
  // is never read again, and an appended one only from where its reading stopped.
  //
  // Which playlists are read. Every poll lists the folder (one listing, with sizes and times)
  // and reads each playlist whose size or modification time it saw change, and each one with
  // something left to read or to decide, in the order the changes were seen (of changes seen by
  // the same poll, the earlier modified first). An unchanged folder costs the listing alone.
  // Modification times are never compared as absolute times, since they lie (clock skew, files
  // copied from another machine, a sync tool or an editor touching an old playlist). A playlist
  // seen for the first time, under any name, is read from its start.
  //
  // What counts as handled. What a playlist held when the watcher first saw it counts as
  // handled if it was there at the first look into the folder (unless it was modified since the
  // first poll, or in the 2 s after that look began: VirtualDJ wrote it just then), or if it
  // appeared later but was last modified more than 2 s before the first poll (a drive may keep
  // file times to the second, or two, rounded down) and its name dates it to no day begun after
  // the first poll (after a sleep, file times can lag the clock: the new day's playlist looks
  // older than it is). The first poll may come before
  // the first look, while the folder is not there yet (see Begin). That mark covers the entries
  // of its complete lines: a line half-written at the first look is new once its line end
  // comes (if it only stays the same for the quiet time, it counts as handled). The mark holds
  // while the bytes just before it stay the same; of a playlist rewritten before it was read
  // (an editor changing the line ends), all it holds counts as handled until it has stayed the
  // same for the quiet time (PlaylistCursor::MarkHandled). The first look reads the playlists
  // modified in the day before it, and the followed one, so that their plays are remembered;
  // older ones are only marked. The handled plays that may stand for what live reading sees
  // next are given to TakeHandled.
  //
  // The track on air at the start. Of the playlists the first look reads that were modified in
  // the last 6 hours, the one whose last entry has the latest time of its own is looked at: if
  // that entry's song may still be playing (music::playEnd not yet past), it is news, with its
  // own time, the first of the first poll's. Nothing older than that entry is.
  //
  // How a playlist is read: see PlaylistCursor. A poll reads at most `readPerPoll` bytes (and the
  // rest of the line it is in) and goes on at the next poll, so a huge playlist never holds up
  // the loop; a playlist counts as quiet once no listing has seen it change for kQuietTime. A
  // line too long to read is told once through TakeSkippedLines.
  std::vector<music::Track> Poll();

  // The plays that the first look counted as handled and that may still stand for a play live
  // reading sees: those with a play time of their own in the last 6 hours, and the last of a
  // playlist read when it has none (with the time it was read, ownTime false). The track on air at
  // the start is news instead.
  std::vector<music::Track> TakeHandled();

  // Notes the first poll without looking into the folder, for a tick on which the History
  // folder is not known or cannot be read yet: playlists changed from now on are new when
  // they come to be seen. Poll calls it too.
  void Begin();
  // Whether the first poll (or Begin) came.
  bool Begun() const { return !started_.isZero(); }

  // Reads the History folder `folder` from the next poll on. The loop gives it once it knows
  // it. Another folder given later (VirtualDJ's folder found elsewhere) is read as one seen for
  // the first time by a later look: what the watcher knows of the playlists of the folder before
  // is dropped (it goes by their names), the plays it remembers stay.
  void Follow(std::string folder);
  const std::string& folder() const { return folder_; }

  // The paths of the playlists in which the polls since the last call skipped a line too long
  // to read, one per such line (a line is told once, even when its playlist is read again).
  std::vector<std::string> TakeSkippedLines();

  // The most plays the watcher remembers; the oldest are forgotten first.
  static constexpr size_t kRemembered = 5000;

 private:
  // What the watcher knows of one playlist of the folder.
  struct Playlist {
    Playlist(platform::Env& env, std::string path, text::Time dated)
        : cursor(env, std::move(path), dated) {}
    uint64_t size = 0;  // size and modification time as last listed
    text::Time modified;
    uint64_t changed = 0;   // the listing that last saw them change; 0: none since the first
    text::Time quietSince;  // steady reading: when a listing last saw them change (or first
                            // saw the playlist)
    bool due = false;       // to be read: changed, or something left to read or to decide
    PlaylistCursor cursor;
    std::unique_ptr<Rereading> rereading;  // once an entry was read: most playlists never are
  };

  // Lists the folder and notes what changed since the last look. The first look takes what
  // the playlists hold as handled, a later one only for playlists last modified more than a
  // file time's grain before the first poll and dated by their name to no later day. False
  // when the folder cannot be listed.
  bool observe(text::Time now, text::Time steady);
  // Finds the followed playlist among those of the last listing, null when there is none: the
  // one whose change was seen last; among those not seen to change since the first look, the
  // one modified last, then the first by name.
  Playlist* pickFollowed() const;
  // The playlists of the last listing with something to read, in the order of their changes.
  std::vector<Playlist*> duePlaylists() const;
  // Reads on in the playlist, adding the news to `news`. Takes what it reads from `budget`.
  void readOn(Playlist& p, text::Time steady, size_t& budget, std::vector<music::Track>& news);
  // Remembers the play of an entry read, and adds it to `news` when it is news, its play time
  // in its final form.
  void sortOut(Playlist& p, Entry& e, std::vector<music::Track>& news);
  // Takes the entry, the last of a playlist read at the first look, as the track on air at the
  // start if its song may still be playing and it is the newest such entry.
  void noteOnAir(music::Track track);
  // Hands out the track on air at the start in front of the news, and no longer as handled.
  void takeOnAir(std::vector<music::Track>& news);
  // Whether this poll's listing was the first.
  bool firstLook() const { return looks_ == 1; }

  platform::Env& env_;
  size_t readPerPoll_;
  uint64_t looks_ = 0;                                   // listings so far
  std::unordered_map<std::string, Playlist> playlists_;  // by file name, for the whole run
  std::vector<platform::FolderFile> files_;              // the last listing
  std::vector<Playlist*> listed_;                        // its playlists
  std::vector<std::string> skippedLines_;
  KeyMemory remembered_{kRemembered};  // the plays handed out or counted as handled (playKey)
  KeyMemory places_{kRemembered};      // the places of those with a time of their own (placeKey)
  std::vector<music::Track> handled_;  // for TakeHandled
  std::optional<music::Track> onAir_;  // at the first look: the track on air, if any
  std::string folder_;                 // the History folder
  text::Time started_;                 // the time of the first poll (or Begin)
};

}  // namespace history
