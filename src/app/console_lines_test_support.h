#pragma once

// What a test's console wrote, as the lines a DJ reads.

#include <string>
#include <vector>

namespace app {

// The lines in `out`, without their time stamps; `out` is emptied.
inline std::vector<std::string> takeConsoleLines(std::string& out) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    std::string line = out.substr(start, end - start);
    if (!line.empty() && line[0] == '[') line = line.substr(line.find("] ") + 2);
    result.push_back(line);
    start = end + 1;
  }
  out.clear();
  return result;
}

}  // namespace app
