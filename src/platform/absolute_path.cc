/*
 * Judges a path by its leading characters alone, without looking at the disk; absoluteFolder puts
 * both of its candidates through the test for the running platform.
 */
#include "platform/absolute_path.h"

#include "platform/env.h"
#include "text/ascii.h"

namespace platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool isAbsolutePath(std::string_view path) { return isAbsolutePath(pathSeparator(), path); }

bool isAbsolutePath(char separator, std::string_view path) {
  if (separator == '/') return !path.empty() && path[0] == '/';
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return true;
  // The length is checked first, so path[1] and path[2] below are read only when they exist; "C:"
  // already fails here.
  const bool letter = path.size() >= 3 && text::isAsciiLetter(path[0]);
  return letter && path[1] == ':' && isSeparator(path[2]);
}

std::string absoluteFolder(const std::string& named, const std::function<std::string()>& fallback) {
  if (isAbsolutePath(named)) return named;
  std::string other = fallback();
  return isAbsolutePath(other) ? other : "";
}

}  // namespace platform
