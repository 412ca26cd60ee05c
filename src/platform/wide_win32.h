#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> UTF-16 at the edge of a Win32 call; Windows builds only.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace platform
