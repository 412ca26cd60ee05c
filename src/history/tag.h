#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace history {

// The content of the first element `<name>…</name>` in `text`: the leftmost opening element
// that has a closing element after it on the same line, up to the first such closing
// element. The name is matched exactly as written (letter case as given); the opening element
// may carry attributes (`<name modified="yes">`, see openingEnd). The content has its HTML
// character references decoded and then white space trimmed at both ends; the result is empty
// when there is no such element. Used on playlist lines and on VirtualDJ's settings file.
// Linear in the length of `text`.
//
// VirtualDJ writes '&' unescaped, so the references are decoded as in an attribute value: a
// legacy name without its ';' that runs into a letter, a digit or '=' stays as written
// ("Dub&reggae" keeps its "&reg").
std::string tag(std::string_view name, std::string_view text);

// Where the content of an opening element of that name starting at text[at] (its '<') begins;
// npos when none starts there. The name is followed by '>' or by a blank (space, tab or CR),
// attributes and '>', all on one line and without '<' (which no attribute value holds); one
// that ends in "/>" is an empty element, no opening.
size_t openingEnd(std::string_view text, size_t at, std::string_view name);

// An element's raw content with its character references decoded and then white space
// trimmed at both ends, as tag gives it.
std::string tagValue(std::string_view raw);

// The same element's content as it stands in `text`, undecoded and untrimmed; nothing when
// there is no such element.
std::optional<std::string_view> rawTag(std::string_view name, std::string_view text);

}  // namespace history
