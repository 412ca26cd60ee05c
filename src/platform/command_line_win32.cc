#include "platform/command_line.h"

namespace platform {

// Windows keeps the command line a process was started with apart from the process's own
// copy of it: rewriting that copy would hide nothing from other programs.
void hideArgument(std::size_t, std::size_t) {}

}  // namespace platform
