/*
 * Turns the memory of recent plays into lines of JSON and back, and loads and saves it in the
 * settings folder. Saving drops entries that are too old, cuts the plays to the newest ones and
 * writes the text of playMemoryText; loading reads that text with readPlayMemory, checks the
 * service address and drops old entries again. The reader is strict: one line it can't accept
 * voids the whole text, and loadPlayMemory then answers with an empty memory.
 */
#include "app/play_memory.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>

#include "app/settings_folder.h"
#include "text/json_reader.h"
#include "text/json_writer.h"

namespace app {
namespace {

constexpr char kFileName[] = "now-playing-plays.jsonl";
// A few hundred plays take some 100 kB; a file far larger is none of ours.
constexpr std::size_t kMostBytes = 4 << 20;

// What a line of the file says of its track.
constexpr std::string_view kLive = "live";        // a play live reading handed on
constexpr std::string_view kHistory = "history";  // a play history reading handed on
constexpr std::string_view kHandled = "handled";  // a play history reading counted as handled
constexpr std::string_view kUnsent = "unsent";    // a track the service has not taken yet

// bareTitle and lengthMs are written only when they hold something; a line without them leaves the
// reader's empty and zero values in place.
void appendLine(std::string& out, std::string_view kind, const music::Track& t) {
  out += "{\"kind\":";
  text::appendJsonString(out, kind);
  out += ",\"title\":";
  text::appendJsonString(out, t.Title);
  out += ",\"artist\":";
  text::appendJsonString(out, t.Artist);
  if (!t.bareTitle.empty()) {
    out += ",\"bareTitle\":";
    text::appendJsonString(out, t.bareTitle);
  }
  out +=
      ",\"sec\":" + std::to_string(t.PlayedAt.sec) + ",\"nsec\":" + std::to_string(t.PlayedAt.nsec);
  // Whole milliseconds, rounded toward zero: a length below one millisecond is left out and reads
  // back as zero.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.length).count();
  if (ms > 0) out += ",\"lengthMs\":" + std::to_string(ms);
  out += "}\n";
}

// handedOn is looked at first, so a play that was not handed on is written as handled whatever its
// source, and is read back as one of history reading.
std::string_view kindOf(const core::RecentPlays::Play& p) {
  if (!p.handedOn) return kHandled;
  return p.source == core::Source::Live ? kLive : kHistory;
}

// One line's track and kind; false when the line is none of the file's.
bool readLine(std::string_view line, std::string& kind, music::Track& t) {
  // nsec starts at an impossible -1 so that a line without the field fails the range check below.
  // sec and lengthMs have no such mark: left out, they count as 0.
  int64_t sec = 0;
  int64_t nsec = -1;
  int64_t lengthMs = 0;
  const std::array<text::JsonField, 7> fields = {
      text::JsonField{"kind", &kind},         text::JsonField{"title", &t.Title},
      text::JsonField{"artist", &t.Artist},   text::JsonField{"bareTitle", &t.bareTitle},
      text::JsonField{"sec", &sec},           text::JsonField{"nsec", &nsec},
      text::JsonField{"lengthMs", &lengthMs},
  };
  if (!text::decodeLenient(line, fields, text::JsonTrailing::Reject)) return false;
  // A track needs a title, but may lack an artist. The bounds on nsec also make its cast to 32
  // bits lossless.
  if (t.Title.empty() || nsec < 0 || nsec > 999999999 || lengthMs < 0) return false;
  t.PlayedAt = text::Time::fromUnix(sec, static_cast<int32_t>(nsec));
  t.length = std::chrono::milliseconds(lengthMs);
  return true;
}

}  // namespace

std::string playMemoryPath(platform::Env& env) { return settingsFile(env, kFileName); }

// The address line is written even when there are no plays, since the reader requires it as the
// first line.
std::string playMemoryText(const PlayMemory& memory) {
  std::string out = "{\"site\":";
  text::appendJsonString(out, memory.site);
  out += "}\n";
  for (const core::RecentPlays::Play& p : memory.plays) appendLine(out, kindOf(p), p.track);
  for (const music::Track& t : memory.unsent) appendLine(out, kUnsent, t);
  return out;
}

std::optional<PlayMemory> readPlayMemory(std::string_view text) {
  PlayMemory memory;
  bool first = true;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    // The last line must end with a line feed too. Without one the text may have been cut off in
    // the middle, so all of it is refused, not just that line.
    if (lf == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf + 1);
    if (first) {
      const std::array<text::JsonField, 1> site = {text::JsonField{"site", &memory.site}};
      if (!text::decodeLenient(line, site, text::JsonTrailing::Reject)) return std::nullopt;
      first = false;
      continue;
    }
    std::string kind;
    music::Track t;
    if (!readLine(line, kind, t)) return std::nullopt;
    if (kind == kUnsent) {
      memory.unsent.push_back(std::move(t));
    } else if (kind == kLive || kind == kHistory || kind == kHandled) {
      // The file keeps only the source and handedOn of a play's state, both packed into the kind;
      // the other two flags get fixed values here.
      memory.plays.push_back(
          core::RecentPlays::Play{kind == kLive ? core::Source::Live : core::Source::History,
                                  std::move(t), false, kind != kHandled, true});
    } else {
      return std::nullopt;
    }
  }
  // Reached with `first` still set only for an empty text, which has no address line.
  if (first) return std::nullopt;
  return memory;
}

namespace {

// Leaves out what was played more than kPlayMemorySpan before `now`.
void dropOlder(PlayMemory& memory, text::Time now) {
  // An entry exactly kPlayMemorySpan old is not before `since` and stays.
  const text::Time since = now + -text::Duration(kPlayMemorySpan);
  std::erase_if(memory.plays,
                [&](const core::RecentPlays::Play& p) { return p.track.PlayedAt < since; });
  std::erase_if(memory.unsent, [&](const music::Track& t) { return t.PlayedAt < since; });
}

}  // namespace

PlayMemory loadPlayMemory(platform::Env& env, const std::string& path, const std::string& site,
                          text::Time now) {
  // Carries the address asked for, so that a caller who fills it and saves it writes the right
  // service into the file.
  PlayMemory empty{site, {}, {}};
  if (path.empty()) return empty;
  platform::Result<std::optional<std::string>> data = env.ReadFile(path, kMostBytes);
  if (!data.ok() || !data.value()) return empty;
  std::optional<PlayMemory> memory = readPlayMemory(*data.value());
  // The addresses are compared as plain text, so any difference in spelling makes it another
  // service.
  if (!memory || memory->site != site) return empty;
  // Needed although saving did the same: time has passed since then.
  dropOlder(*memory, now);
  return std::move(*memory);
}

// The memory is taken by value, so the trimming below doesn't touch the caller's copy.
platform::Error savePlayMemory(platform::Env& env, const std::string& path, PlayMemory memory,
                               text::Time now) {
  dropOlder(memory, now);
  // Old plays go first, so they don't use up places. The size check keeps the iterator arithmetic
  // inside the vector; with 401 plays left, just the first is erased, which is the oldest as plays
  // stand in the order handed on. Unsent tracks have no such limit, as dropping one would lose it.
  if (memory.plays.size() > kPlaysKept) {
    memory.plays.erase(memory.plays.begin(), memory.plays.end() - kPlaysKept);
  }
  return writeOwnFile(env, path, playMemoryText(memory));
}

}  // namespace app
