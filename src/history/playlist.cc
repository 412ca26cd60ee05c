#include "history/playlist.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "history/tag.h"
#include "platform/local_time.h"
#include "text/case.h"
#include "text/space.h"
#include "text/utf8.h"

namespace history {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kEntryPrefix = "#EXTVDJ:";
constexpr std::string_view kInfoPrefix = "#EXTINF:";
constexpr std::string_view kSampleSuffix = ".vdjsample";

// The first second of the year 10000 (UTC). Play times from there on cannot be written.
constexpr int64_t kYear10000 = 253402300800;
// Further from that instant than any time zone's offset: no need to ask the local clock.
constexpr int64_t kZoneMargin = 2 * 24 * 3600;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == '/' || c == '\\'; }

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool endsWithIgnoringAsciiCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  s = s.substr(s.size() - suffix.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (asciiLower(s[i]) != suffix[i]) return false;
  }
  return true;
}

// Lower-cases character by character (simple mapping). Bytes that are no valid UTF-8 stay as
// they are, so two different legacy code-page letters never compare equal.
std::string lowerKeepingBytes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto byte = static_cast<unsigned char>(s[i]);
    if (byte < 0x80) {
      out += asciiLower(s[i]);
      ++i;
      continue;
    }
    const text::Rune r = text::decodeRune(s, i);
    if (r.cp == text::kReplacementChar && r.len == 1) {
      out += s[i];
    } else {
      text::appendUtf8(out, text::simpleLower(r.cp));
    }
    i += r.len;
  }
  return out;
}

// The remix goes after the title in brackets, unless the title already holds it in any case.
void addRemix(std::string& title, const std::string& remix) {
  if (title.empty() || remix.empty()) return;
  if (lowerKeepingBytes(title).find(lowerKeepingBytes(remix)) != std::string::npos) return;
  title += " (";
  title += remix;
  title += ')';
}

// An optional sign and decimal digits, within 64 bits.
std::optional<int64_t> parseInt64(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  uint64_t n = 0;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (char c : s) {
    if (!isDigit(c)) return std::nullopt;
    const unsigned d = static_cast<unsigned>(c - '0');
    if (n > (limit - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  if (negative) return n == 0 ? 0 : -static_cast<int64_t>(n - 1) - 1;
  return static_cast<int64_t>(n);
}

// "H:MM" or "HH:MM", 0:00 to 23:59, as minutes since midnight.
std::optional<int> parseClock(std::string_view s) {
  const size_t colon = s.find(':');
  if (colon != 1 && colon != 2) return std::nullopt;
  if (s.size() != colon + 3) return std::nullopt;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i != colon && !isDigit(s[i])) return std::nullopt;
  }
  const int hour = colon == 1 ? s[0] - '0' : (s[0] - '0') * 10 + (s[1] - '0');
  const int minute = (s[colon + 1] - '0') * 10 + (s[colon + 2] - '0');
  if (hour > 23 || minute > 59) return std::nullopt;
  return hour * 60 + minute;
}

// Whether the time can be written with a four-digit year in local time.
bool writable(text::Time t) {
  if (t.sec >= kYear10000 + kZoneMargin) return false;
  if (t.sec >= kYear10000 - kZoneMargin) return platform::toLocal(t).year <= 9999;
  return true;
}

// The clock times of one file's day, each worked out on first use.
class DayClock {
 public:
  explicit DayClock(text::Time day) : day_(day) {}

  text::Time at(int minuteOfDay) {
    std::optional<text::Time>& slot = cache_[static_cast<size_t>(minuteOfDay)];
    if (!slot) {
      if (!date_) date_ = platform::toLocal(day_);
      text::Civil c = *date_;
      c.hour = minuteOfDay / 60;
      c.minute = minuteOfDay % 60;
      c.second = 0;
      c.nsec = 0;
      const text::Time t = platform::fromLocal(c);
      slot = writable(t) ? t : text::Time{};
    }
    return *slot;
  }

 private:
  text::Time day_;
  std::optional<text::Civil> date_;
  std::array<std::optional<text::Time>, 24 * 60> cache_{};
};

// The play time of an entry line: "lastplaytime" (Unix seconds), else "time" on the file's
// day, else unset.
text::Time playTime(std::string_view line, DayClock& day) {
  if (std::optional<int64_t> n = parseInt64(tag("lastplaytime", line)); n && *n > 0) {
    const text::Time t = text::Time::fromUnix(*n);
    if (writable(t)) return t;
  }
  if (std::optional<int> minute = parseClock(tag("time", line))) return day.at(*minute);
  return text::Time{};
}

// What waits for the next path line.
enum class Pending {
  kNone,
  kInfo,      // an "#EXTINF:" line
  kUntitled,  // an "#EXTVDJ:" line without a title: the file name will give it
};

}  // namespace

namespace {

// The last element of a path, as fileTitle describes it.
std::string_view fileName(std::string_view path) {
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'))) {
    start = 2;  // drive letter
  } else if (path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) &&
             !isSeparator(path[2])) {
    // Network share: \\server\share is the prefix.
    size_t i = 2;
    for (int part = 0; part < 2; ++part) {
      while (i < path.size() && !isSeparator(path[i])) ++i;
      if (part == 0 && i < path.size()) ++i;
    }
    start = i;
  }
  path.remove_prefix(start);
  while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  size_t slash = path.size();
  while (slash > 0 && !isSeparator(path[slash - 1])) --slash;
  return path.substr(slash);
}

}  // namespace

std::string_view fileTitle(std::string_view path) {
  const std::string_view name = fileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::vector<Track> parseHistory(std::string_view text, text::Time day) {
  std::vector<Track> entries;
  DayClock clock(day);
  Pending pending = Pending::kNone;
  std::string_view info;       // the pending info line
  Track untitled;              // artist and play time of a pending untitled entry line
  std::string untitledRemix;

  size_t pos = 0;
  while (pos < text.size()) {
    // A line and its LF must fit the line limit; the last line may lack the LF.
    const size_t lf = text.substr(pos, kMaxPlaylistLine).find('\n');
    if (lf == std::string_view::npos && text.size() - pos >= kMaxPlaylistLine) break;
    std::string_view line = text.substr(pos, lf == std::string_view::npos ? text.npos : lf);
    pos = lf == std::string_view::npos ? text.size() : pos + lf + 1;

    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, kBom.size()) == kBom) line.remove_prefix(kBom.size());
    line = text::trimSpace(line);

    if (line.substr(0, kEntryPrefix.size()) == kEntryPrefix) {
      Track t{tag("title", line), tag("artist", line), {}};
      std::string remix = tag("remix", line);
      t.PlayedAt = playTime(line, clock);
      if (t.Title.empty()) {
        pending = Pending::kUntitled;
        untitled = std::move(t);
        untitledRemix = std::move(remix);
      } else {
        addRemix(t.Title, remix);
        entries.push_back(std::move(t));
        pending = Pending::kNone;
      }
      continue;
    }
    if (line.substr(0, kInfoPrefix.size()) == kInfoPrefix) {
      pending = Pending::kInfo;
      info = line;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;

    // A path line.
    if (pending == Pending::kUntitled) {
      pending = Pending::kNone;
      if (endsWithIgnoringAsciiCase(fileName(line), kSampleSuffix)) continue;  // a sampler pad
      untitled.Title = std::string(fileTitle(line));
      addRemix(untitled.Title, untitledRemix);
      if (!untitled.Title.empty()) entries.push_back(std::move(untitled));
      continue;
    }
    if (pending != Pending::kInfo) continue;
    pending = Pending::kNone;
    const size_t comma = info.find(',');
    const std::string_view display =
        comma == std::string_view::npos ? std::string_view() : info.substr(comma + 1);
    Track t;
    if (const size_t dash = display.find(" - "); dash != std::string_view::npos) {
      t.Artist = std::string(text::trimSpace(display.substr(0, dash)));
      t.Title = std::string(text::trimSpace(display.substr(dash + 3)));
    } else {
      t.Title = std::string(text::trimSpace(display));
    }
    if (t.Title.empty()) t.Title = std::string(fileTitle(line));
    entries.push_back(std::move(t));
  }
  return entries;
}

}  // namespace history
