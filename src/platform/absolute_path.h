#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Whether a path names its place without a working folder or a current drive to start from.
// With '/': it starts with "/". With '\\' (Windows): a drive letter, a colon and a separator
// ("C:\", "C:/"), or two separators ("\\server\share", "\\?\…"); "\folder" and "C:folder" lean
// on the current drive or its working folder, and are relative. The first form takes the rules
// of the platform the program runs on; the second those of the given separator, so that both
// can be tested anywhere.
bool isAbsolutePath(std::string_view path);
bool isAbsolutePath(char separator, std::string_view path);

// The folder `named` (by the environment, say) when it is absolute, else the one `fallback` gives
// (asked only then) when that is, else empty: a relative folder would depend on the working
// folder the program was started in.
std::string absoluteFolder(const std::string& named, const std::function<std::string()>& fallback);

}  // namespace platform
