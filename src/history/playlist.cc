#include "history/playlist.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "history/paths.h"
#include "history/tag.h"
#include "text/ascii.h"
#include "text/case.h"
#include "text/number.h"
#include "text/space.h"
#include "text/utf8.h"
#include "text/windows1252.h"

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

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool endsWithIgnoringAsciiCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  s = s.substr(s.size() - suffix.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (text::asciiLower(s[i]) != suffix[i]) return false;
  }
  return true;
}

// The remix goes after the title in brackets, unless the title already holds it in any case.
// The title as it was stays beside it, for telling the play when live reading names it so.
void addRemix(music::Track& track, const std::string& remix) {
  std::string& title = track.Title;
  if (title.empty() || remix.empty()) return;
  // Every line is valid UTF-8 by now (see prepare).
  if (text::toLower(title).find(text::toLower(remix)) != std::string::npos) return;
  track.bareTitle = title;
  title += " (";
  title += remix;
  title += ')';
}

// A song's length in seconds, "245" or "245.37", up to a day; zero for anything else.
text::Duration parseLength(std::string_view s) {
  const size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? "" : s.substr(dot + 1);
  if (whole.empty() || whole.size() > 5) return {};
  for (char c : whole) {
    if (!text::isDigit(c)) return {};
  }
  for (char c : fraction) {
    if (!text::isDigit(c)) return {};
  }
  int64_t ms = 0;
  for (char c : whole) ms = ms * 10 + (c - '0');
  ms *= 1000;
  for (size_t i = 0, scale = 100; i < fraction.size() && i < 3; ++i, scale /= 10) {
    ms += (fraction[i] - '0') * static_cast<int64_t>(scale);
  }
  if (ms > int64_t{24} * 3600 * 1000) return {};
  return std::chrono::milliseconds(ms);
}

// "H:MM" or "HH:MM", 0:00 to 23:59, as minutes since midnight.
std::optional<int> parseClock(std::string_view s) {
  const size_t colon = s.find(':');
  if (colon != 1 && colon != 2) return std::nullopt;
  if (s.size() != colon + 3) return std::nullopt;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i != colon && !text::isDigit(s[i])) return std::nullopt;
  }
  const int hour = colon == 1 ? s[0] - '0' : (s[0] - '0') * 10 + (s[1] - '0');
  const int minute = (s[colon + 1] - '0') * 10 + (s[colon + 2] - '0');
  if (hour > 23 || minute > 59) return std::nullopt;
  return hour * 60 + minute;
}

// Whether the time can be written with a four-digit year in the zone's local time.
bool writable(text::Time t, const platform::TimeZone& zone) {
  if (t.sec >= kYear10000 + kZoneMargin) return false;
  if (t.sec >= kYear10000 - kZoneMargin) return zone.ToLocal(t).year <= 9999;
  return true;
}

// The raw contents of the elements of one entry line, found as tag finds them but in one pass
// over the line. A line holds no LF, and within one line only the first opening element of a
// name can match: any later one sees less of the line after it.
struct EntryElements {
  enum Name { kTitle, kArtist, kRemix, kLastPlayTime, kTime, kSongLength, kCount };
  std::array<std::optional<std::string_view>, kCount> raw;

  std::string value(Name name) const { return raw[name] ? tagValue(*raw[name]) : std::string(); }
};

EntryElements scanEntryLine(std::string_view line) {
  static constexpr std::string_view kName[EntryElements::kCount] = {
      "title", "artist", "remix", "lastplaytime", "time", "songlength"};
  static constexpr std::string_view kClose[EntryElements::kCount] = {
      "</title>", "</artist>", "</remix>", "</lastplaytime>", "</time>", "</songlength>"};
  std::array<size_t, EntryElements::kCount> content;
  content.fill(std::string_view::npos);
  int missing = EntryElements::kCount;
  for (size_t i = line.find('<'); i != std::string_view::npos && missing > 0;
       i = line.find('<', i + 1)) {
    if (i + 1 >= line.size()) break;
    size_t name;
    switch (line[i + 1]) {
      case 't':
        name = startsWith(line.substr(i + 1), kName[EntryElements::kTime]) ? EntryElements::kTime
                                                                           : EntryElements::kTitle;
        break;
      case 'a': name = EntryElements::kArtist; break;
      case 'r': name = EntryElements::kRemix; break;
      case 'l': name = EntryElements::kLastPlayTime; break;
      case 's': name = EntryElements::kSongLength; break;
      default: continue;
    }
    if (content[name] != std::string_view::npos) continue;
    content[name] = openingEnd(line, i, kName[name]);
    if (content[name] != std::string_view::npos) --missing;
  }
  EntryElements found;
  for (size_t name = 0; name < EntryElements::kCount; ++name) {
    if (content[name] == std::string_view::npos) continue;
    const size_t end = line.find(kClose[name], content[name]);
    if (end != std::string_view::npos) {
      found.raw[name] = line.substr(content[name], end - content[name]);
    }
  }
  return found;
}

// One byte-order mark removed from the start, then white space from both ends. A line that is
// no valid UTF-8 holds letters of the old Windows code page (ID3v1 tags are Latin-1), alone or
// among UTF-8 ones (a tag editor that added one): its valid UTF-8 stays, and the bytes that
// belong to no UTF-8 sequence are read as Windows-1252, into `storage`. White space is trimmed
// after that, so that a legacy no-break space at an end goes too.
std::string_view prepare(std::string_view line, std::string& storage) {
  if (line.substr(0, kBom.size()) == kBom) line.remove_prefix(kBom.size());
  if (text::isValidUtf8(line)) return text::trimSpace(line);
  storage = text::decodeUtf8OrWindows1252(line);
  return text::trimSpace(storage);
}

// The last element of a path, as fileTitle describes it. Playlists are written on Windows, so
// its rules hold on every platform.
std::string_view fileName(std::string_view path) {
  path.remove_prefix(volumeLength('\\', path));
  while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  size_t slash = path.size();
  while (slash > 0 && !isSeparator(path[slash - 1])) --slash;
  return path.substr(slash);
}

// Whether the path line is an address with a scheme ("netsearch://td172486431", "https://…"):
// a track streamed from a service, which names no file. The scheme's name takes two characters
// or more, so that a drive ("C://Music") is none.
bool streamed(std::string_view line) {
  const size_t colon = line.find("://");
  if (colon == std::string_view::npos || colon < 2) return false;
  for (char c : line.substr(0, colon)) {
    if (!text::isAsciiLetter(c) && !text::isDigit(c) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string_view fileTitle(std::string_view path) {
  if (streamed(path)) return {};
  const std::string_view name = fileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

void PlaylistParser::Feed(std::string_view line, std::vector<music::Track>& out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string decoded;  // the line read from the old code page, when it is no UTF-8
  line = prepare(line, decoded);
  if (startsWith(line, kEntryPrefix)) {
    entryLine(line, out);
  } else if (startsWith(line, kInfoPrefix)) {
    pending_ = Pending::Info;
    info_ = line;
  } else if (!line.empty() && line[0] != '#') {
    pathLine(line, out);
  }
}

void PlaylistParser::entryLine(std::string_view line, std::vector<music::Track>& out) {
  const EntryElements elements = scanEntryLine(line);
  const std::optional<int> minute = parseClock(elements.value(EntryElements::kTime));
  if (minute) {
    if (*minute < lastMinute_) ++dayOffset_;
    lastMinute_ = *minute;
  }
  // The play time: "lastplaytime" (Unix seconds), else "time" on the playlist's day, else unset.
  text::Time played;
  if (std::optional<int64_t> n = text::parseInt64(elements.value(EntryElements::kLastPlayTime));
      n && *n > 0 && writable(text::Time::fromUnix(*n), *zone_)) {
    played = text::Time::fromUnix(*n);
  } else if (minute) {
    played = clockTime(*minute);
  }
  music::Track t{elements.value(EntryElements::kTitle), elements.value(EntryElements::kArtist),
                 played};
  t.length = parseLength(elements.value(EntryElements::kSongLength));
  std::string remix = elements.value(EntryElements::kRemix);
  if (t.Title.empty()) {
    pending_ = Pending::Untitled;
    untitled_ = std::move(t);
    untitledRemix_ = std::move(remix);
    return;
  }
  addRemix(t, remix);
  out.push_back(std::move(t));
  pending_ = Pending::None;
}

void PlaylistParser::pathLine(std::string_view line, std::vector<music::Track>& out) {
  const Pending pending = pending_;
  pending_ = Pending::None;
  if (pending == Pending::Untitled) {
    if (endsWithIgnoringAsciiCase(fileName(line), kSampleSuffix)) return;  // a sampler pad
    untitled_.Title = std::string(fileTitle(line));
    addRemix(untitled_, untitledRemix_);
    if (!untitled_.Title.empty()) out.push_back(std::move(untitled_));
    return;
  }
  if (pending != Pending::Info) return;
  const size_t comma = info_.find(',');
  const std::string_view display =
      comma == std::string::npos ? std::string_view() : std::string_view(info_).substr(comma + 1);
  music::Track t;
  if (const size_t dash = display.find(" - "); dash != std::string_view::npos) {
    t.Artist = std::string(text::trimSpace(display.substr(0, dash)));
    t.Title = std::string(text::trimSpace(display.substr(dash + 3)));
  } else {
    t.Title = std::string(text::trimSpace(display));
  }
  if (t.Title.empty()) {
    if (streamed(line)) return;  // nothing names the track
    t.Title = std::string(fileTitle(line));
  }
  out.push_back(std::move(t));
}

text::Time PlaylistParser::clockTime(int minuteOfDay) {
  if (!date_ || dateOffset_ != dayOffset_) {
    text::Civil date = zone_->ToLocal(day_);
    if (dayOffset_ != 0) {
      // Midnight, so the seconds are whole days.
      const int64_t days =
          text::secondsFromCivil(text::Civil{date.year, date.month, date.day, 0, 0, 0, 0}) / 86400 +
          dayOffset_;
      const text::Civil moved = text::civilFromSeconds(days * 86400);
      date.year = moved.year;
      date.month = moved.month;
      date.day = moved.day;
    }
    date_ = date;
    dateOffset_ = dayOffset_;
  }
  text::Civil c = *date_;
  c.hour = minuteOfDay / 60;
  c.minute = minuteOfDay % 60;
  c.second = 0;
  c.nsec = 0;
  const text::Time t = zone_->FromLocal(c);
  return writable(t, *zone_) ? t : text::Time{};
}

}  // namespace history
