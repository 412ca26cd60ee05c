#pragma once

#include <string>

#include "platform/error.h"

namespace platform {

// The operating system's words for the error the last failed call left (errno on Linux,
// GetLastError() on Windows), starting in lower case and without a closing full stop:
// "permission denied".
std::string lastSystemErrorText();

// An error naming the operation, its subject and the last failed call's cause:
// `write "/home/ann/.config/boothline/now-playing.json": no space left on device`.
Error lastSystemError(const std::string& operation, const std::string& path);

// The system's own message for the last error, as it gives it; one per platform.
std::string systemMessageForLastError();

}  // namespace platform
