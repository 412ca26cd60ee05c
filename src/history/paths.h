#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace history {

// Folder paths as text. Each function comes in two forms: one with the rules of the platform
// the program runs on, and one with the rules of a given separator, so that both sets of rules
// can be tested on either platform. With '\\' (Windows) both "\" and "/" separate elements, a
// drive ("C:") or network share ("\\server\share") stands before the first element, and the
// result uses "\"; with '/' only "/" separates.

// The length of the drive ("C:") or network share ("\\server\share", either separator) that
// starts a Windows path, or 0 when none does. A share needs both its names; a device path
// ("\\.\…") starts none. Always 0 with '/'.
size_t volumeLength(char separator, std::string_view path);

// The path normalised: repeated separators merged, "." elements dropped, ".." resolved against
// the element before it (at the root it is dropped; leading ".." of a relative path stay), any
// separator at the end removed. An empty relative path becomes ".".
std::string cleanPath(std::string_view path);
std::string cleanPath(char separator, std::string_view path);

// The non-empty parts joined with the separator, then normalised; empty when all are empty.
std::string joinPath(std::initializer_list<std::string_view> parts);
std::string joinPath(char separator, std::initializer_list<std::string_view> parts);

// The path without its last element: the part before the last separator, normalised, with
// its drive or share kept. A path without a separator gives "." (the current folder).
std::string parentFolder(std::string_view path);
std::string parentFolder(char separator, std::string_view path);

}  // namespace history
