#pragma once

#include "core/retry_wait.h"

namespace app {

// Draws from a generator that the system seeds afresh for each run: what varies the waits
// after failed posts.
core::RetryWait::Draw systemDraw();

}  // namespace app
