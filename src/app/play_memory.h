#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/recent_plays.h"
#include "music/track.h"
#include "platform/env.h"
#include "platform/error.h"
#include "text/time.h"

namespace app {

// What one run hands on to the next, so that a restart posts no play twice and loses no track
// the service never got: the plays handed on or counted as handled lately, and the tracks not
// sent yet, for one service address. It lives in a small file beside the settings file, one
// JSON object a line; it never holds the key.
struct PlayMemory {
  std::string site;                            // the service address the plays were handed on to
  std::vector<core::RecentPlays::Play> plays;  // in the order handed on
  std::vector<music::Track> unsent;            // in the order they go out
};

// How far back the memory reaches, and how many plays it keeps at most (the newest).
inline constexpr std::chrono::hours kPlayMemorySpan{12};
inline constexpr std::size_t kPlaysKept = 400;

// The file beside the settings file, "now-playing-plays.jsonl" in the settings folder
// (settingsFile); empty when there is none, and the plays are then kept for this run only.
std::string playMemoryPath(platform::Env& env);

// The file's text: {"site":…} on the first line, then one line per play and per unsent track,
// each line ending with a line feed. Play times to the nanosecond, so that a track sent by the
// next run carries the very same playedAt.
std::string playMemoryText(const PlayMemory& memory);

// What the text holds; nothing when any line is not one of the file's.
std::optional<PlayMemory> readPlayMemory(std::string_view text);

// The memory that the file at `path` holds for the service `site`, without what was played
// more than kPlayMemorySpan before `now`. A missing, unreadable or malformed file, or one of
// another service, is an empty memory.
PlayMemory loadPlayMemory(platform::Env& env, const std::string& path, const std::string& site,
                          text::Time now);

// Replaces the file at once (folder mode 0700, file mode 0600) with the plays of the last
// kPlayMemorySpan, the newest kPlaysKept of them, and the unsent tracks of that span.
platform::Error savePlayMemory(platform::Env& env, const std::string& path, PlayMemory memory,
                               text::Time now);

}  // namespace app
