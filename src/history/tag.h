#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace history {

// The content of the first element `<name>…</name>` in `text`: the leftmost opening element
// that has a closing element after it on the same line, up to the first such closing
// element. Both are matched exactly as written (no attributes, letter case as given). The
// content has its HTML character references decoded and then white space trimmed at both
// ends; the result is empty when there is no such element. Used on playlist lines and on
// VirtualDJ's settings file. Linear in the length of `text`.
//
// VirtualDJ writes '&' unescaped, so the references are decoded as in an attribute value: a
// legacy name without its ';' that runs into a letter, a digit or '=' stays as written
// ("Dub&reggae" keeps its "&reg").
std::string tag(std::string_view name, std::string_view text);

// An element's raw content with its character references decoded and then white space
// trimmed at both ends, as tag gives it.
std::string tagValue(std::string_view raw);

// The same element's content as it stands in `text`, undecoded and untrimmed; nothing when
// there is no such element.
std::optional<std::string_view> rawTag(std::string_view name, std::string_view text);

}  // namespace history
