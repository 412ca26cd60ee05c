#pragma once

#include <string_view>

namespace text {

// The text without one pair of double quotes or apostrophes around it: "\"Heroes\"" and
// "'Heroes'" give "Heroes". Quotes that do not match, or stand on one side only, stay.
std::string_view withoutQuotes(std::string_view text);

}  // namespace text
