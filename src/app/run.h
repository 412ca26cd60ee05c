#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace app {

// The program: parses the command line, claims the one copy that may run, prints the banner,
// reads the saved settings, signs in, saves the settings, prints the "Connected to" line and runs
// the poll-and-send loop until the console interrupt or a refused key. Where its window would
// close with it (Windows, a double-click), it then waits for Enter. Returns the exit status: 0 at
// both ends of a run and after -h, 2 for a command line it rejects (or a Network Control
// password that cannot be sent), 1 when no key could be read or another copy runs. Everything it
// asks of the world goes through `env`.
int run(platform::Env& env, const std::vector<std::string>& args);

}  // namespace app
