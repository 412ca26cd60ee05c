#pragma once

#include <string>

#include "platform/env.h"
#include "platform/error.h"

namespace platform {

// Lets one copy of the program run at a time for the user. The claim is one that only the same
// user can make or hold: another account on the computer can neither take it first nor keep
// it. It is held until the process ends, and the system lets go of it however the process ends
// (a crash or a kill included), so that a copy that died never keeps the next one from starting.
//
// Windows: a mutex in the user's session named "Local\NAME-" and the user's SID, made with the
// user as its owner and the only one granted access; one found with another owner, or one this
// user may not open, is no claim of this user's. Linux: a lock (flock) on the file NAME.lock in
// $XDG_RUNTIME_DIR, or in the configuration folder when that is not set (both as `env` gives
// them), which must be a regular file of the user's that no one else may read or write.
//
// The value is whether this copy may run: false when another copy of this user's holds the
// claim of that name. True when this process holds it now, and also, with the error saying why,
// when the claim cannot be made (no folder to lock in, a lock file or mutex of another account,
// a system that refuses): a copy that cannot tell is let run rather than kept from the DJ's
// night.
Result<bool> claimOnlyCopy(Env& env, const std::string& name);

}  // namespace platform
