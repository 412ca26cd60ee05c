#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/command_line.h"

namespace platform {
namespace {

// The process's own arguments as main had them, and what is left of each to show.
struct Arguments {
  char** argv = nullptr;
  std::vector<std::string> given;  // every argument, the program's name first
  std::vector<std::size_t> shown;  // how many bytes of each still show
};

Arguments& arguments() {
  static Arguments a;
  return a;
}

// Whether the arguments stand one after the other, each ended by its NUL, as the kernel lays
// them out; only then may their bytes be moved.
bool contiguous(const Arguments& a) {
  for (std::size_t i = 1; i < a.given.size(); ++i) {
    if (a.argv[i] != a.argv[i - 1] + a.given[i - 1].size() + 1) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> commandLineArgs(int argc, char** argv) {
  Arguments& a = arguments();
  a.argv = argv;
  a.given.assign(argv, argv + argc);
  a.shown.clear();
  for (const std::string& arg : a.given) a.shown.push_back(arg.size());
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void hideArgument(std::size_t index, std::size_t from) {
  Arguments& a = arguments();
  const std::size_t i = index + 1;
  if (!a.argv || i >= a.given.size()) return;
  a.shown[i] = std::min(a.shown[i], from);
  if (!contiguous(a)) {
    std::memset(a.argv[i] + a.shown[i], 0, a.given[i].size() - a.shown[i]);
    return;
  }
  std::string area;
  for (std::size_t k = 0; k < a.given.size(); ++k) {
    area.append(a.given[k], 0, a.shown[k]);
    area += '\0';
  }
  char* start = a.argv[0];
  const std::size_t size =
      static_cast<std::size_t>(a.argv[a.given.size() - 1] - start) + a.given.back().size() + 1;
  area.resize(size, '\0');
  std::memcpy(start, area.data(), size);
}

}  // namespace platform
