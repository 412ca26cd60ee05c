#include "history/history_watcher.h"

#include <chrono>
#include <string_view>

#include "history/paths.h"
#include "history/playlist.h"
#include "platform/local_time.h"

namespace history {

namespace {

constexpr text::Duration kMaxPlayAge = std::chrono::hours(6);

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

Candidate newestHistoryFile(const std::string& folder) {
  std::optional<std::vector<platform::FolderEntry>> entries = platform::listFolder(folder);
  if (!entries) return {};
  Candidate newest;
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.isFolder || !endsWithM3uAnyCase(entry.name)) continue;
    std::string path = joinPath({folder, entry.name});
    std::optional<platform::FileStatus> status = platform::fileStatus(path);
    if (!status || status->isFolder) continue;
    // Later times first; of equal times the first in name order stays.
    if (newest.path.empty() || status->modified > newest.mod) {
      newest = Candidate{std::move(path), status->modified};
    }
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
  if (started.isZero()) started = clock_.Now();

  const Candidate newest = newestHistoryFile(folder);
  if (newest.path.empty()) return {};
  std::optional<std::string> content = platform::readFile(newest.path);
  if (!content) return {};
  std::vector<Track> entries = parseHistory(*content, fileDay(newest.path, newest.mod));
  content.reset();
  const size_t n = entries.size();

  if (newest.path != file) {
    file = newest.path;
    std::optional<platform::FileStatus> status = platform::fileStatus(newest.path);
    if (status && birthBefore(*status, started)) {
      seen = n;
      return {};
    }
    seen = 0;
  }
  if (seen > n) seen = n;

  std::vector<Track> added(std::make_move_iterator(entries.begin() + static_cast<ptrdiff_t>(seen)),
                           std::make_move_iterator(entries.end()));
  seen = n;
  for (Track& t : added) {
    const text::Time now = clock_.Now();
    if (t.PlayedAt.isZero() || now - t.PlayedAt > kMaxPlayAge) t.PlayedAt = now;
  }
  return added;
}

}  // namespace history
