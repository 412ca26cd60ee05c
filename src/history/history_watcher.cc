#include "history/history_watcher.h"

#include <algorithm>
#include <chrono>
#include <string_view>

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

bool endsWithM3uAnyCase(std::string_view name) {
  if (name.size() < 4) return false;
  name = name.substr(name.size() - 4);
  return name[0] == '.' && (name[1] | 0x20) == 'm' && name[2] == '3' && (name[3] | 0x20) == 'u';
}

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

}  // namespace

std::optional<std::vector<Candidate>> listPlaylists(const std::string& folder) {
  std::optional<std::vector<platform::FolderEntry>> entries = platform::listFolder(folder);
  if (!entries) return std::nullopt;
  std::vector<Candidate> playlists;
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.isFolder || !endsWithM3uAnyCase(entry.name)) continue;
    std::string path = joinPath({folder, entry.name});
    std::optional<platform::FileFacts> facts = platform::fileFacts(path);
    if (!facts || !facts->regular) continue;
    playlists.push_back(Candidate{std::move(path), facts->modified, facts->size});
  }
  return playlists;
}

Candidate newestHistoryFile(const std::string& folder) {
  std::optional<std::vector<Candidate>> playlists = listPlaylists(folder);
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

std::vector<Track> HistoryWatcher::Poll() {
  const text::Time now = clock_.Now();
  Begin();
  if (!observe(now, looked_ ? Look::kLater : Look::kFirst)) return {};
  looked_ = true;

  // The playlist whose change was seen last; of those not seen to change, the one modified
  // last; then the first by name.
  auto followed = playlists_.end();
  for (auto it = playlists_.begin(); it != playlists_.end(); ++it) {
    if (followed == playlists_.end() || it->second.changed > followed->second.changed ||
        (it->second.changed == followed->second.changed && it->second.mod > followed->second.mod)) {
      followed = it;
    }
  }
  if (followed == playlists_.end()) return {};
  std::optional<std::vector<Track>> added = readOn(followed->first, followed->second, now);
  if (!added) return {};
  file = followed->first;
  seen = followed->second.reading->seen;

  for (Track& t : *added) {
    const text::Time at = clock_.Now();
    // A set that began before midnight, logged in the new day's playlist with clock times
    // only, puts its first plays on the wrong day: a whole day ahead.
    if (!t.PlayedAt.isZero() && t.PlayedAt - at > kDayAhead) t.PlayedAt = t.PlayedAt + -kDay;
    if (t.PlayedAt.isZero() || at - t.PlayedAt > kMaxPlayAge) t.PlayedAt = at;
  }
  return std::move(*added);
}

void HistoryWatcher::Begin() {
  if (started.isZero()) started = clock_.Now();
}

void HistoryWatcher::SkipToEnd() {
  // Before the first look there is nothing to do: that look takes everything as handled.
  if (looked_) observe(clock_.Now(), Look::kSkip);
}

bool HistoryWatcher::observe(text::Time now, Look look) {
  std::optional<std::vector<Candidate>> listed = listPlaylists(folder);
  if (!listed) return false;
  for (auto& [path, playlist] : playlists_) playlist.listed = false;
  for (Candidate& c : *listed) {
    auto [it, added] = playlists_.try_emplace(std::move(c.path));
    Playlist& p = it->second;
    p.listed = true;
    if (added) {
      bool handled = true;
      p.changed = now;
      if (look == Look::kFirst) {
        // There before the first poll, unless VirtualDJ wrote it since (or just as the poll
        // began); a time further ahead than that is a lie.
        handled = c.mod < started || c.mod - now > kFirstPollSlack;
        if (handled) p.changed = text::Time{};
      } else if (look == Look::kLater) {
        handled = birthBefore(platform::FileStatus{false, c.mod}, started);
      }
      p.handled = handled ? c.size : 0;
    } else if (c.size != p.size || c.mod != p.mod) {
      p.changed = now;
    }
    p.size = c.size;
    p.mod = c.mod;
    if (look == Look::kSkip) p.handled = c.size;
  }
  std::erase_if(playlists_, [](const auto& entry) { return !entry.second.listed; });
  return true;
}

std::optional<std::vector<Track>> HistoryWatcher::readOn(const std::string& path,
                                                         Playlist& p, text::Time now) {
  std::optional<platform::FileReader> reader = platform::FileReader::open(path);
  if (!reader) return std::nullopt;
  const std::optional<uint64_t> size = reader->size();
  if (!size) return std::nullopt;
  const text::Time day = fileDay(path, p.mod);
  if (!p.reading) p.reading = std::make_unique<Reading>(day);
  Reading& r = *p.reading;
  r.parser.setDay(day);

  // Replaced, shrunk or changed before the reading position: read again from the start.
  bool again = (r.identity && *r.identity != reader->identity()) || *size < r.pos;
  if (!again && !r.check.empty()) {
    std::string before(r.check.size(), '\0');
    again = reader->readAt(r.pos - before.size(), before.data(), before.size()) !=
                std::optional<size_t>(before.size()) ||
            before != r.check;
  }
  r.identity = reader->identity();
  if (again) {
    r.parser = PlaylistParser(day);
    r.pos = 0;
    r.made = 0;
    r.ended = false;
    r.recount = true;
    r.check.clear();
    r.doneSize.reset();
    p.handled = 0;  // from here the entries count by position
  }
  if (r.doneSize == *size) return std::vector<Track>{};

  std::vector<Track> out;
  std::vector<Track> made;
  // Hands out the entries that a line ending at `end` made, as far as they are new.
  const auto take = [&](uint64_t end, size_t first) {
    for (size_t i = 0; i < made.size(); ++i) {
      const size_t index = first + i;
      if (index < r.seen) continue;
      r.seen = index + 1;
      if (end > p.handled) out.push_back(std::move(made[i]));
    }
  };

  const uint64_t start = r.pos;
  uint64_t at = r.pos;
  size_t budget = readPerPoll_;
  bool failed = false;
  line_.clear();
  block_.resize(kBlock);
  while (!r.ended && at < *size && budget > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>({kBlock, *size - at, budget}));
    const std::optional<size_t> got = reader->readAt(at, block_.data(), want);
    if (!got || *got == 0) {  // an error, or the file shrank meanwhile
      failed = true;
      break;
    }
    at += *got;
    budget -= *got;
    std::string_view rest(block_.data(), *got);
    while (!rest.empty()) {
      const size_t lf = rest.find('\n');
      if (line_.size() + std::min(lf, rest.size()) >= kMaxPlaylistLine) {
        r.ended = true;  // a line and its LF must fit the limit
        break;
      }
      if (lf == std::string_view::npos) {
        line_.append(rest);
        break;
      }
      std::string_view line = rest.substr(0, lf);
      if (!line_.empty()) line = line_.append(line);
      made.clear();
      r.parser.feed(line, made);
      r.pos += line.size() + 1;
      take(r.pos, r.made);
      r.made += made.size();
      line_.clear();
      rest.remove_prefix(lf + 1);
    }
  }

  const bool caughtUp = !failed && (r.ended || at >= *size);
  size_t tailEntries = 0;
  bool tailRead = line_.empty() || r.ended;
  if (caughtUp && !tailRead && now - p.changed >= kQuietTime) {
    // The last line has no line end, and the playlist has stayed the same for a while: read
    // it on a copy of the parser, so that it is read again, whole, once its line end comes.
    PlaylistParser copy = r.parser;
    made.clear();
    copy.feed(line_, made);
    take(*size, r.made);
    tailEntries = made.size();
    tailRead = true;
  }
  if (caughtUp && r.recount) {
    r.seen = r.made + tailEntries;  // what the playlist holds now; it may have lost entries
    r.recount = false;
  }
  if (caughtUp && tailRead) {
    r.doneSize = *size;
  } else {
    r.doneSize.reset();
  }
  if (r.pos != start) {
    r.check.assign(static_cast<size_t>(std::min<uint64_t>(r.pos, kCheckBytes)), '\0');
    if (reader->readAt(r.pos - r.check.size(), r.check.data(), r.check.size()) !=
        std::optional<size_t>(r.check.size())) {
      r.check.clear();
    }
  }
  if (line_.capacity() > kBlock) {
    line_.clear();
    line_.shrink_to_fit();
  }
  return out;
}

}  // namespace history
