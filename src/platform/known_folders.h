#pragma once

#include <string>

#include "platform/env.h"

namespace platform {

// The pieces of the real Env that differ by platform (env_posix.cc, env_win32.cc). Only Env
// implementations call them; the rest of the program asks its Env.

// A variable of this process's environment, in UTF-8; empty when it is not set.
std::string processVariable(const std::string& name);

// The user's folders as platform::Env describes them, worked out from the variables (GetEnv)
// and files (ReadFile) that `env` gives; on Windows the Documents folder is the one the system
// reports. A home or configuration folder that the variables leave unset, empty or relative is
// the one the system names (the password database's home on Linux, the known folders of the
// profile and of roaming application data on Windows); only an absolute folder is given.
std::string homeFolderOf(Env& env);
std::string configFolderOf(Env& env);
std::string documentsFolderOf(Env& env);

}  // namespace platform
