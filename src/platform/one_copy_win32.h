#pragma once

#include <string>

namespace platform {

// The name of the one-copy mutex for the claim `name` (platform/one_copy.h): "Local\NAME-" and
// the user's SID in its text form. Empty when the user's SID cannot be read.
std::wstring oneCopyMutexName(const std::string& name);

}  // namespace platform
