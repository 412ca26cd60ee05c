#include "history/tag.h"

#include "text/html.h"
#include "text/space.h"

namespace history {

size_t openingEnd(std::string_view text, size_t at, std::string_view name) {
  const size_t after = at + 1 + name.size();
  if (text.size() <= after || text[at] != '<' || text.compare(at + 1, name.size(), name) != 0) {
    return std::string_view::npos;
  }
  const char next = text[after];
  if (next == '>') return after + 1;
  if (next != ' ' && next != '\t' && next != '\r') return std::string_view::npos;
  const size_t close = text.find_first_of("<>\n", after);
  if (close == std::string_view::npos || text[close] != '>' || text[close - 1] == '/') {
    return std::string_view::npos;
  }
  return close + 1;
}

std::optional<std::string_view> rawTag(std::string_view name, std::string_view text) {
  // Short element names stay within the strings' own storage: no allocation.
  const std::string open = "<" + std::string(name);
  const std::string close = "</" + std::string(name) + ">";
  size_t from = 0;
  while (from < text.size()) {
    const size_t start = text.find(open, from);
    if (start == std::string_view::npos) return std::nullopt;
    const size_t content = openingEnd(text, start, name);
    if (content == std::string_view::npos) {
      from = start + 1;
      continue;
    }
    size_t lineEnd = text.find('\n', content);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const size_t end = text.substr(content, lineEnd - content).find(close);
    if (end != std::string_view::npos) return text.substr(content, end);
    // Any later opening element on this line starts after this one's '>' (its attributes hold
    // no '<'), so it sees only part of the same rest of the line and finds no closing element
    // either: go on with the next line.
    from = lineEnd + 1;
  }
  return std::nullopt;
}

std::string tagValue(std::string_view raw) {
  if (raw.find('&') == std::string_view::npos) return std::string(text::trimSpace(raw));
  return std::string(text::trimSpace(text::decodeHtmlAttribute(raw)));
}

std::string tag(std::string_view name, std::string_view text) {
  const std::optional<std::string_view> raw = rawTag(name, text);
  return raw ? tagValue(*raw) : std::string();
}

}  // namespace history
