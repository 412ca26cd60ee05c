#pragma once

#include <string>

#include "platform/env.h"

namespace platform {

// Lets one copy of the program run at a time for the user. The claim is held until the process
// ends, and the system lets go of it however the process ends (a crash or a kill included), so
// that a copy that died never keeps the next one from starting.
//
// Windows: a mutex named "Local\NAME" in the user's session. Linux: a lock (flock) on the file
// NAME.lock in $XDG_RUNTIME_DIR, or in the configuration folder when that is not set (both as
// `env` gives them).
//
// False when another process holds the claim of that name. True when this process holds it now,
// and also when no claim can be made at all (no folder to lock in, a system that refuses): a
// copy that cannot tell is let run rather than kept from the DJ's night.
bool claimOnlyCopy(Env& env, const std::string& name);

}  // namespace platform
