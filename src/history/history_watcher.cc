#include "history/history_watcher.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include "history/folders.h"
#include "history/paths.h"
#include "history/playlist.h"
#include "platform/local_time.h"

namespace history {

namespace {

constexpr text::Duration kMaxPlayAge = std::chrono::hours(6);
constexpr text::Duration kDay = std::chrono::hours(24);
constexpr text::Duration kDayAhead = std::chrono::hours(12);
// A playlist modified this long after the first poll began was written during that poll.
constexpr text::Duration kFirstPollSlack = std::chrono::seconds(2);
// How much of a playlist one read takes.
constexpr size_t kBlock = size_t{64} << 10;
// How many bytes before the reading position must stay the same for the playlist to count as
// only appended to.
constexpr size_t kCheckBytes = 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isPlaylist(const platform::FolderFile& f) { return f.regular && isPlaylistName(f.name); }

// Whether "dddd-dd-dd" starts at s[i].
bool dateAt(std::string_view s, size_t i) {
  static constexpr std::string_view kShape = "dddd-dd-dd";
  if (s.size() - i < kShape.size()) return false;
  for (size_t k = 0; k < kShape.size(); ++k) {
    const char c = s[i + k];
    if (kShape[k] == 'd' ? !isDigit(c) : c != '-') return false;
  }
  return true;
}

int number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// The bytes just before `end`, at most kCheckBytes of them; nothing when they cannot be read.
std::optional<std::string> bytesBefore(const platform::FileReader& reader, uint64_t end) {
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(end, kCheckBytes)), '\0');
  if (reader.readAt(end - bytes.size(), bytes.data(), bytes.size()) !=
      std::optional<size_t>(bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::optional<std::vector<Candidate>> listPlaylists(platform::Env& env, const std::string& folder) {
  std::vector<platform::FolderFile> files;
  if (!env.listFolderFiles(folder, files)) return std::nullopt;
  std::vector<Candidate> playlists;
  for (const platform::FolderFile& f : files) {
    if (!isPlaylist(f)) continue;
    playlists.push_back(Candidate{joinPath({folder, f.name}), f.modified, f.size});
  }
  std::sort(playlists.begin(), playlists.end(),
            [](const Candidate& a, const Candidate& b) { return a.path < b.path; });
  return playlists;
}

Candidate newestHistoryFile(platform::Env& env, const std::string& folder) {
  std::optional<std::vector<Candidate>> playlists = listPlaylists(env, folder);
  if (!playlists) return {};
  Candidate newest;
  for (Candidate& c : *playlists) {
    // Later times first; of equal times the first in name order stays.
    if (newest.path.empty() || c.mod > newest.mod) newest = std::move(c);
  }
  return newest;
}

text::Time fileDay(const std::string& path, text::Time mod) {
  std::string_view name = path;
  if (size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  // The first date in the name, followed by anything (no separator is left) up to a final
  // ".m3u" in lower case.
  static constexpr std::string_view kEnding = ".m3u";
  if (name.size() < 10 + kEnding.size() || name.substr(name.size() - kEnding.size()) != kEnding) {
    return mod;
  }
  const size_t last = name.size() - kEnding.size() - 10;  // where the last possible date starts
  for (size_t i = 0; i <= last; ++i) {
    if (!dateAt(name, i)) continue;
    const int year = number(name.substr(i, 4));
    const int month = number(name.substr(i + 5, 2));
    const int day = number(name.substr(i + 8, 2));
    if (!text::validDate(year, month, day)) return mod;
    return platform::fromLocal(text::Civil{year, month, day, 0, 0, 0, 0});
  }
  return mod;
}

bool birthBefore(const platform::FileStatus& status, text::Time t) { return status.modified < t; }

std::string_view wholeCharacters(std::string_view text) {
  // Back over up to three continuation bytes at the end to the byte before them.
  size_t lead = text.size();
  while (lead > 0 && text.size() - lead < 3 &&
         (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
    --lead;
  }
  if (lead == 0) return text;
  --lead;
  const auto c = static_cast<unsigned char>(text[lead]);
  if (c < 0xC2 || c > 0xF4) return text;  // no lead byte of a longer sequence
  const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  return text.size() - lead >= length ? text : text.substr(0, lead);
}

std::vector<Track> HistoryWatcher::Poll() {
  const text::Time now = clock_.Now();
  Begin();
  if (!observe(now, clock_.Steady(), looked_ ? Look::kLater : Look::kFirst)) return {};
  looked_ = true;

  // The followed playlist: the one whose change was seen last; of those not seen to change,
  // the one modified last; then the first by name.
  Playlist* followed = nullptr;
  for (Playlist* p : listed_) {
    if (!followed || p->changed > followed->changed ||
        (p->changed == followed->changed &&
         (p->mod > followed->mod || (p->mod == followed->mod && p->path < followed->path)))) {
      followed = p;
    }
  }
  if (!followed) return {};
  if (!followed->reading) followed->due = true;  // read once, so that `seen` tells what it holds

  std::vector<Playlist*> due;
  for (Playlist* p : listed_) {
    if (p->due) due.push_back(p);
  }
  std::sort(due.begin(), due.end(), [](const Playlist* a, const Playlist* b) {
    if (a->changed != b->changed) return a->changed < b->changed;
    if (a->mod != b->mod) return a->mod < b->mod;
    return a->path < b->path;
  });
  std::vector<Track> added;
  size_t budget = readPerPoll_;
  const text::Time steady = clock_.Steady();
  for (Playlist* p : due) {
    if (budget == 0) break;
    std::optional<std::vector<Track>> more = readOn(*p, steady, budget);
    if (!more) continue;
    added.insert(added.end(), std::make_move_iterator(more->begin()),
                 std::make_move_iterator(more->end()));
  }
  if (followed->reading) {
    file = followed->path;
    seen = followed->reading->seen;
  }

  for (Track& t : added) {
    const text::Time at = clock_.Now();
    // A set that began before midnight, logged in the new day's playlist with clock times
    // only, puts its first plays on the wrong day: a whole day ahead.
    if (!t.PlayedAt.isZero() && t.PlayedAt - at > kDayAhead) t.PlayedAt = t.PlayedAt + -kDay;
    if (t.PlayedAt.isZero() || at - t.PlayedAt > kMaxPlayAge) t.PlayedAt = at;
  }
  return added;
}

void HistoryWatcher::Begin() {
  if (started.isZero()) started = clock_.Now();
}

std::vector<std::string> HistoryWatcher::TakeSkippedLines() {
  return std::exchange(skippedLines_, {});
}

bool HistoryWatcher::observe(text::Time now, text::Time steady, Look look) {
  if (!env_.listFolderFiles(folder, files_)) return false;
  ++looks_;
  listed_.clear();
  for (platform::FolderFile& f : files_) {
    if (!isPlaylist(f)) continue;
    auto [it, added] = playlists_.try_emplace(std::move(f.name));
    Playlist& p = it->second;
    listed_.push_back(&p);
    const bool changed = added || f.size != p.size || f.modified != p.mod;
    p.size = f.size;
    p.mod = f.modified;
    if (added) {
      p.path = joinPath({folder, it->first});
      bool handled = true;
      if (look == Look::kFirst) {
        // There before the first poll, unless VirtualDJ wrote it since (or just as the poll
        // began); a time further ahead than that is a lie.
        handled = f.modified < started || f.modified - now > kFirstPollSlack;
      } else if (look == Look::kLater) {
        handled = birthBefore(platform::FileStatus{false, f.modified}, started);
      }
      if (handled) markHandled(p);
      p.changed = look == Look::kFirst && handled ? 0 : looks_;
      p.due = p.changed != 0;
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

void HistoryWatcher::markHandled(Playlist& p) {
  std::optional<platform::FileReader> reader = env_.openFile(p.path);
  std::optional<uint64_t> size = reader ? reader->size() : std::nullopt;
  if (!size) {
    p.mark = Mark{p.size, std::nullopt};
    return;
  }
  p.mark = Mark{*size, bytesBefore(*reader, *size)};
}

std::optional<std::vector<Track>> HistoryWatcher::readOn(Playlist& p, text::Time steady,
                                                         size_t& budget) {
  std::optional<platform::FileReader> reader = env_.openFile(p.path);
  if (!reader) return std::nullopt;
  const std::optional<uint64_t> size = reader->size();
  if (!size) return std::nullopt;
  const text::Time day = fileDay(p.path, p.mod);
  if (!p.reading) p.reading = std::make_unique<Reading>(day);
  Reading& r = *p.reading;
  r.parser.setDay(day);

  // Replaced, shrunk or changed before the reading position: read again from the start.
  bool again = (r.identity && *r.identity != reader->identity()) || *size < r.pos ||
               (r.skipping && *size < r.skipTo);
  if (!again && !r.check.empty()) again = bytesBefore(*reader, r.pos) != r.check;
  r.identity = reader->identity();
  if (again) {
    const size_t seenBefore = r.seen, told = r.longTold;
    const bool hold = r.hold;
    r = Reading(day);
    r.identity = reader->identity();
    r.seen = seenBefore;
    r.longTold = told;
    r.hold = hold;
    r.recount = true;
  }
  // What counts as handled unread was rewritten: nothing of it can be told from new entries.
  if (p.mark && (*size < p.mark->end || !p.mark->check ||
                 bytesBefore(*reader, p.mark->end) != p.mark->check)) {
    p.mark.reset();
    r.recount = true;
    r.hold = true;
  }

  std::vector<Track> out;
  const uint64_t start = r.pos;
  const bool caughtUp = readLines(p, *reader, *size, budget, out);
  const bool quiet = steady - p.quietSince >= kQuietTime;
  bool tailDone = line_.empty() || r.skipping;
  size_t tailEntries = 0;
  if (caughtUp && !tailDone && quiet) {
    // The last line has no line end, and the playlist has stayed the same for a while: read
    // it on a copy of the parser, so that it is read again, whole, once its line end comes.
    PlaylistParser copy = r.parser;
    made_.clear();
    copy.feed(wholeCharacters(line_), made_);
    tailEntries = made_.size();
    deal(p, r.made, *size, out);
    tailDone = true;
  }
  if (caughtUp && r.recount && quiet) {
    r.seen = r.made + tailEntries;  // what the playlist holds now; it may have lost entries
    r.recount = false;
    r.hold = false;
  }
  if (p.mark && r.pos >= p.mark->end) p.mark.reset();
  p.due = !(caughtUp && tailDone && !r.recount);
  if (r.pos != start) r.check = bytesBefore(*reader, r.pos).value_or(std::string());
  if (line_.capacity() > kBlock) {
    line_.clear();
    line_.shrink_to_fit();
  }
  return out;
}

bool HistoryWatcher::readLines(Playlist& p, const platform::FileReader& reader, uint64_t size,
                               size_t& budget, std::vector<Track>& out) {
  Reading& r = *p.reading;
  uint64_t at = r.skipping ? r.skipTo : r.pos;
  line_.clear();
  block_.resize(kBlock);
  // Past the budget, only to the end of the line begun: the next poll starts at a line.
  while (at < size && (budget > 0 || !line_.empty())) {
    const size_t want = static_cast<size_t>(
        std::min<uint64_t>({kBlock, size - at, budget > 0 ? budget : kBlock}));
    const std::optional<size_t> got = reader.readAt(at, block_.data(), want);
    if (!got || *got == 0) return false;  // an error, or the file shrank meanwhile
    const bool extra = budget == 0;
    const uint64_t blockStart = at;
    at += *got;
    budget -= std::min(budget, *got);
    std::string_view rest(block_.data(), *got);
    while (!rest.empty()) {
      if (extra && line_.empty() && !r.skipping) return false;  // the line is done
      const size_t lf = rest.find('\n');
      if (r.skipping) {
        if (lf == std::string_view::npos) break;
        r.skipping = false;
        r.pos = blockStart + static_cast<uint64_t>(rest.data() - block_.data()) + lf + 1;
        rest.remove_prefix(lf + 1);
        continue;
      }
      if (line_.size() + std::min(lf, rest.size()) >= kMaxPlaylistLine) {
        // A line and its LF must fit the limit: skip to its line end.
        r.skipping = true;
        line_.clear();
        if (++r.longLines > r.longTold) {
          r.longTold = r.longLines;
          skippedLines_.push_back(p.path);
        }
        continue;
      }
      if (lf == std::string_view::npos) {
        line_.append(rest);
        break;
      }
      std::string_view line = rest.substr(0, lf);
      if (!line_.empty()) line = line_.append(line);
      made_.clear();
      r.parser.feed(line, made_);
      r.pos += line.size() + 1;
      deal(p, r.made, r.pos, out);
      r.made += made_.size();
      line_.clear();
      rest.remove_prefix(lf + 1);
    }
    if (r.skipping) r.skipTo = at;
  }
  return at >= size;
}

void HistoryWatcher::deal(Playlist& p, size_t first, uint64_t end, std::vector<Track>& out) {
  Reading& r = *p.reading;
  for (size_t i = 0; i < made_.size(); ++i) {
    const size_t index = first + i;
    if (index < r.seen) continue;
    r.seen = index + 1;
    if (!r.hold && !(p.mark && end <= p.mark->end)) out.push_back(std::move(made_[i]));
  }
}

}  // namespace history
