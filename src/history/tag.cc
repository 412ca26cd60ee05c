#include "history/tag.h"

#include "text/html.h"
#include "text/space.h"

namespace history {

std::optional<std::string_view> rawTag(std::string_view name, std::string_view text) {
  // Short element names stay within the strings' own storage: no allocation.
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  size_t from = 0;
  while (from < text.size()) {
    const size_t start = text.find(open, from);
    if (start == std::string_view::npos) return std::nullopt;
    const size_t content = start + open.size();
    size_t lineEnd = text.find('\n', content);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const size_t end = text.substr(content, lineEnd - content).find(close);
    if (end != std::string_view::npos) return text.substr(content, end);
    // Any later opening element on this line sees only part of the same rest of the line, so
    // it finds no closing element either: go on with the next line.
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
