#pragma once

#include <string>
#include <string_view>

namespace platform {

// The XDG_DOCUMENTS_DIR line of a user-dirs.dirs text: XDG_DOCUMENTS_DIR="$HOME/Documents", or an
// absolute path, in double quotes with backslash escapes; as in the shell, the last such line
// counts. The value as written ($HOME not replaced); empty when the text has none.
std::string userDirsDocuments(std::string_view text);

}  // namespace platform
