#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// user-dirs.dirs holds a few lines; a larger file is read as none.
constexpr std::size_t kMostUserDirsBytes = 64 << 10;

// The XDG_DOCUMENTS_DIR line of a user-dirs.dirs text: XDG_DOCUMENTS_DIR="$HOME/Documents", or an
// absolute path, in double quotes with backslash escapes; as in the shell, the last such line
// counts. The value as written ($HOME not replaced); empty when the text has none.
std::string userDirsDocuments(std::string_view text);

}  // namespace platform
