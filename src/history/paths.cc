/*
 * Works on paths purely as text and does not ask the file system, so ".." is resolved by name even
 * where a folder is a link. volumeLength marks where the drive or share ends; cleanPath and
 * parentFolder split there and treat only the rest as elements. joinPath and parentFolder leave
 * the normalising to cleanPath. The overloads without a separator just pass on the platform's.
 */
#include "history/paths.h"

#include <vector>

#include "platform/env.h"
#include "text/ascii.h"

namespace history {

namespace {

bool isSeparator(char separator, char c) { return c == '/' || (separator == '\\' && c == '\\'); }

std::string volume(char separator, std::string_view path, size_t length) {
  std::string v(path.substr(0, length));
  for (char& c : v) {
    if (isSeparator(separator, c)) c = separator;
  }
  return v;
}

}  // namespace

size_t volumeLength(char separator, std::string_view path) {
  if (separator != '\\') return 0;
  if (path.size() >= 2 && path[1] == ':' && text::isAsciiLetter(path[0])) return 2;
  // Five characters make the shortest share, as in "\\a\b".
  if (path.size() >= 5 && isSeparator(separator, path[0]) && isSeparator(separator, path[1]) &&
      !isSeparator(separator, path[2]) && path[2] != '.') {
    size_t i = 3;
    while (i < path.size() && !isSeparator(separator, path[i])) ++i;  // server
    // A share name must follow at once: "\\server\" and "\\server\\x" yield 0 and are treated as
    // rooted paths.
    if (i + 1 < path.size() && !isSeparator(separator, path[i + 1])) {
      ++i;
      while (i < path.size() && !isSeparator(separator, path[i])) ++i;  // share
      return i;
    }
  }
  return 0;
}

std::string cleanPath(char separator, std::string_view path) {
  const size_t volLength = volumeLength(separator, path);
  std::string out = volume(separator, path, volLength);
  const std::string_view rest = path.substr(volLength);
  // Longer than 2 means a share, which is complete alone; a bare drive becomes "C:.", the current
  // folder on that drive.
  if (rest.empty()) return volLength > 2 ? out : out + ".";
  const bool rooted = isSeparator(separator, rest[0]);

  std::vector<std::string_view> elements;
  for (size_t i = 0; i < rest.size();) {
    size_t end = i;
    while (end < rest.size() && !isSeparator(separator, rest[end])) ++end;
    const std::string_view element = rest.substr(i, end - i);
    i = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      // A kept ".." cannot be cancelled by the next one: "../../b" keeps both.
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        elements.push_back(element);
      }
      continue;
    }
    elements.push_back(element);
  }

  if (rooted) out += separator;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) out += separator;
    out += elements[i];
  }
  if (!rooted && elements.empty()) out += '.';
  return out;
}

std::string joinPath(char separator, std::initializer_list<std::string_view> parts) {
  std::string joined;
  bool any = false;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (any) joined += separator;
    joined += part;
    any = true;
  }
  // Decided here because cleanPath would turn an empty string into ".".
  return any ? cleanPath(separator, joined) : std::string();
}

std::string parentFolder(char separator, std::string_view path) {
  const size_t volLength = volumeLength(separator, path);
  size_t end = path.size();
  while (end > volLength && !isSeparator(separator, path[end - 1])) --end;
  // The cut keeps the separator before the last element, so "/History" leaves "/" and stays
  // rooted. After a separator at the end nothing more is cut: "/a/" gives "/a".
  const std::string dir = cleanPath(separator, path.substr(volLength, end - volLength));
  // Appending "." to a share would change its name to "\\server\share.".
  if (dir == "." && volLength > 2) return volume(separator, path, volLength);
  return volume(separator, path, volLength) + dir;
}

std::string cleanPath(std::string_view path) { return cleanPath(platform::pathSeparator(), path); }

std::string joinPath(std::initializer_list<std::string_view> parts) {
  return joinPath(platform::pathSeparator(), parts);
}

std::string parentFolder(std::string_view path) {
  return parentFolder(platform::pathSeparator(), path);
}

}  // namespace history
