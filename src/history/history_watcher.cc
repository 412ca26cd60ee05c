#include "history/history_watcher.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "history/folders.h"
#include "history/paths.h"
#include "history/play_keys.h"
#include "history/playlist.h"
#include "text/ascii.h"

namespace history {

namespace {

constexpr text::Duration kMaxPlayAge = std::chrono::hours(6);
constexpr text::Duration kDay = std::chrono::hours(24);
constexpr text::Duration kDayAhead = std::chrono::hours(12);
// A playlist modified this long after the first poll began was written during that poll.
constexpr text::Duration kFirstPollSlack = std::chrono::seconds(2);
// How coarse a file time may be: whole seconds on many drives, two on FAT, rounded down. A
// playlist begun within that after the first poll can read as modified before it.
constexpr text::Duration kFileTimeGrain = std::chrono::seconds(2);
// The playlists that the first look reads, to know the plays they hold: those modified this
// long before it, at most.
constexpr text::Duration kRecall = std::chrono::hours(24);

// A set that began before midnight, logged in the new day's playlist with clock times only,
// puts its first plays on the wrong day: a whole day ahead.
text::Time dayBack(text::Time t, text::Time now) {
  return !t.isZero() && t - now > kDayAhead ? t + -kDay : t;
}

bool isPlaylist(const platform::FolderFile& f) { return f.regular && isPlaylistName(f.name); }

// Whether "dddd-dd-dd" starts at s[i].
bool dateAt(std::string_view s, size_t i) {
  static constexpr std::string_view kShape = "dddd-dd-dd";
  if (s.size() - i < kShape.size()) return false;
  for (size_t k = 0; k < kShape.size(); ++k) {
    const char c = s[i + k];
    if (kShape[k] == 'd' ? !text::isDigit(c) : c != '-') return false;
  }
  return true;
}

int number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

text::Time fileDay(const std::string& path, text::Time modified, const platform::TimeZone& zone) {
  std::string_view name = path;
  if (size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  // The first date in the name, followed by anything (no separator is left) up to a final
  // ".m3u" in lower case.
  static constexpr std::string_view kEnding = ".m3u";
  if (name.size() < 10 + kEnding.size() || name.substr(name.size() - kEnding.size()) != kEnding) {
    return modified;
  }
  const size_t last = name.size() - kEnding.size() - 10;  // where the last possible date starts
  for (size_t i = 0; i <= last; ++i) {
    if (!dateAt(name, i)) continue;
    const int year = number(name.substr(i, 4));
    const int month = number(name.substr(i + 5, 2));
    const int day = number(name.substr(i + 8, 2));
    if (!text::validDate(year, month, day)) return modified;
    return zone.FromLocal(text::Civil{year, month, day, 0, 0, 0, 0});
  }
  return modified;
}

bool birthBefore(const platform::FileStatus& status, text::Time t) { return status.modified < t; }

std::vector<music::Track> HistoryWatcher::Poll() {
  const text::Time now = env_.clock().Now();
  Begin();
  if (!observe(now, env_.clock().Steady())) return {};

  Playlist* followed = pickFollowed();
  if (!followed) return {};
  // Read once, so that what it holds is known.
  if (!followed->cursor.begun()) followed->due = true;

  std::vector<music::Track> added;
  size_t budget = readPerPoll_;
  const text::Time steady = env_.clock().Steady();
  for (Playlist* p : duePlaylists()) {
    if (budget == 0) break;
    readOn(*p, steady, budget, added);
  }
  if (onAir_) takeOnAir(added);
  return added;
}

std::vector<music::Track> HistoryWatcher::TakeHandled() { return std::exchange(handled_, {}); }

void HistoryWatcher::Begin() {
  if (started_.isZero()) started_ = env_.clock().Now();
}

void HistoryWatcher::Follow(std::string folder) {
  if (folder == folder_) return;
  listed_.clear();
  playlists_.clear();
  folder_ = std::move(folder);
}

std::vector<std::string> HistoryWatcher::TakeSkippedLines() {
  return std::exchange(skippedLines_, {});
}

bool HistoryWatcher::observe(text::Time now, text::Time steady) {
  if (env_.ListFolder(folder_, files_)) return false;
  ++looks_;
  listed_.clear();
  for (platform::FolderFile& f : files_) {
    if (!isPlaylist(f)) continue;
    auto it = playlists_.find(f.name);
    const bool added = it == playlists_.end();
    text::Time dated;  // the day its name gives, for a playlist first seen
    if (added) {
      std::string path = joinPath({folder_, f.name});
      dated = fileDay(path, text::Time{}, env_.clock().zone());
      it = playlists_.emplace(std::move(f.name), Playlist(env_, std::move(path), dated)).first;
    }
    Playlist& p = it->second;
    listed_.push_back(&p);
    const bool changed = added || f.size != p.size || f.modified != p.modified;
    p.size = f.size;
    p.modified = f.modified;
    if (added) {
      // At the first look: there before the first poll, unless VirtualDJ wrote it since (or
      // just as the poll began); a time further ahead than that is a lie. Later: last modified
      // before the first poll, by more than a file time's grain, unless its name dates it to a
      // day that began after it: file times can lag the clock (set on after a sleep, a drive of
      // its own).
      const bool handled = firstLook() ? f.modified < started_ || f.modified - now > kFirstPollSlack
                                       : birthBefore(platform::FileStatus{false, f.modified},
                                                     started_ + -kFileTimeGrain) &&
                                             !(dated > started_);
      if (handled) p.cursor.MarkHandled(p.size);
      p.changed = firstLook() && handled ? 0 : looks_;
      // Tonight's plays, there before the start, are read to be known by what they are.
      const bool recent = now - f.modified <= kRecall && f.modified - now <= kFirstPollSlack;
      p.due = p.changed != 0 || (firstLook() && recent);
      p.quietSince = steady;
      continue;
    }
    if (changed) {
      p.changed = looks_;
      p.quietSince = steady;
      p.due = true;
    }
  }
  return true;
}

HistoryWatcher::Playlist* HistoryWatcher::pickFollowed() const {
  // The one whose change was seen last; of those not seen to change, the one modified last;
  // then the first by name.
  Playlist* followed = nullptr;
  for (Playlist* p : listed_) {
    if (!followed || p->changed > followed->changed ||
        (p->changed == followed->changed &&
         (p->modified > followed->modified ||
          (p->modified == followed->modified && p->cursor.path() < followed->cursor.path())))) {
      followed = p;
    }
  }
  return followed;
}

std::vector<HistoryWatcher::Playlist*> HistoryWatcher::duePlaylists() const {
  std::vector<Playlist*> due;
  for (Playlist* p : listed_) {
    if (p->due) due.push_back(p);
  }
  std::sort(due.begin(), due.end(), [](const Playlist* a, const Playlist* b) {
    if (a->changed != b->changed) return a->changed < b->changed;
    if (a->modified != b->modified) return a->modified < b->modified;
    return a->cursor.path() < b->cursor.path();
  });
  return due;
}

void HistoryWatcher::readOn(Playlist& p, text::Time steady, size_t& budget,
                            std::vector<music::Track>& news) {
  const bool quiet = steady - p.quietSince >= kQuietTime;
  // The last entry logged before the start may still be on air, whatever its time.
  std::optional<music::Track> lastHandled;
  std::optional<music::Track> lastTimed;  // the last entry, when handled with a time of its own
  std::optional<PlaylistCursor::Step> step = p.cursor.ReadOn(
      fileDay(p.cursor.path(), p.modified, env_.clock().zone()), quiet, budget, [&](Entry& e) {
        if (e.handled && e.track.PlayedAt.isZero()) {
          lastHandled = e.track;
        } else {
          lastHandled.reset();
        }
        sortOut(p, e, news);
        if (e.handled && !e.track.PlayedAt.isZero()) {
          lastTimed = e.track;
        } else {
          lastTimed.reset();
        }
      });
  if (lastHandled && firstLook()) {
    lastHandled->PlayedAt = env_.clock().Now();
    lastHandled->ownTime = false;
    handled_.push_back(std::move(*lastHandled));
  }
  if (lastTimed && firstLook() && env_.clock().Now() - p.modified <= kMaxPlayAge) {
    noteOnAir(std::move(*lastTimed));
  }
  if (!step) return;
  skippedLines_.insert(skippedLines_.end(), step->longLines, p.cursor.path());
  p.due = !step->settled;
}

void HistoryWatcher::sortOut(Playlist& p, Entry& e, std::vector<music::Track>& news) {
  const text::Time now = env_.clock().Now();
  const bool ownTime = !e.track.PlayedAt.isZero();
  e.track.PlayedAt = dayBack(e.track.PlayedAt, now);
  e.anchor = dayBack(e.anchor, now);
  if (!p.rereading) p.rereading = std::make_unique<Rereading>();
  const Rereading::Place place = p.rereading->Note(e);
  bool known = !remembered_.Add(playKey(e));
  const bool placeKnown = ownTime && !places_.Add(place.place);
  // Read again after an edit: a timed entry where a play of that time stood is that play under
  // a new title; one that lost its time (a plain re-save) is the play of its song read before.
  if (!known && place.again) known = ownTime ? placeKnown : place.songThere;
  const bool recent = ownTime && now - e.track.PlayedAt <= kMaxPlayAge;
  if (e.handled) {
    if (recent && firstLook()) handled_.push_back(e.track);
    return;
  }
  // A play from days before the start (an old playlist copied into the folder); not one of a
  // clock set back since.
  if (known || (ownTime && !recent && started_ - e.track.PlayedAt > kMaxPlayAge)) return;
  if (!recent) {
    e.track.PlayedAt = now;
    e.track.ownTime = false;
  }
  news.push_back(std::move(e.track));
}

void HistoryWatcher::noteOnAir(music::Track track) {
  const text::Time now = env_.clock().Now();
  if (track.PlayedAt > now || music::playEnd(track) <= now) return;  // over, or not begun
  if (!onAir_ || track.PlayedAt > onAir_->PlayedAt) onAir_ = std::move(track);
}

void HistoryWatcher::takeOnAir(std::vector<music::Track>& news) {
  music::Track track = std::move(*onAir_);
  onAir_.reset();
  const auto it = std::find_if(handled_.begin(), handled_.end(), [&](const music::Track& t) {
    return t.PlayedAt == track.PlayedAt && t.Title == track.Title && t.Artist == track.Artist;
  });
  if (it != handled_.end()) handled_.erase(it);
  // Logged before anything this look found new.
  news.insert(news.begin(), std::move(track));
}

}  // namespace history
