#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace app {

// The folder of the program's own files (its settings, and whatever else it keeps from one run
// to the next): "boothline" in the user's configuration folder, else in the home folder. Only an
// absolute folder counts, never one that would lean on the working folder the program was
// started in. Nothing when the computer names no such folder: the program then keeps what it
// would save in memory, for this run only, and says so once (kMemoryOnly).
std::optional<std::string> settingsFolder(platform::Env& env);

// A file of that folder; empty when there is none.
std::string settingsFile(platform::Env& env, std::string_view name);

// Replaces such a file whole, at once, with `text`: its folder made first (mode 0700), the file
// itself mode 0600. A folder that cannot be made is told by the write's error.
platform::Error writeOwnFile(platform::Env& env, const std::string& path, const std::string& text);

// What the console says once, at the start, when there is no settings folder.
constexpr std::string_view kMemoryOnly =
    "I can't find a folder of yours to keep my settings in, so I'll forget them when I close.";

}  // namespace app
