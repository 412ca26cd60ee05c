#include "platform/user_dirs.h"

namespace platform {

std::string userDirsDocuments(std::string_view text) {
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
  std::string value;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    value.clear();
    for (size_t i = kKey.size(); i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
  }
  return value;
}

}  // namespace platform
