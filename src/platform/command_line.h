#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The command-line arguments after the program name, in UTF-8; for main, once.
std::vector<std::string> commandLineArgs(int argc, char** argv);

// The real Env's command line as other programs see it. Blanks out the argument `index` (of
// those after the program's name, as commandLineArgs gave them) from its byte `from` on, where a
// process can rewrite its command line: on Linux the arguments' own memory, which
// /proc/PID/cmdline shows to every account; the words after it move up and the freed bytes at
// the end become NULs, so that not even the length shows. Nothing on Windows, and nothing before
// commandLineArgs was called.
void hideArgument(std::size_t index, std::size_t from);

}  // namespace platform
