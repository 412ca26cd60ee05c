#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace text {

// Whether `s` is a whole number as people and files write it: an optional sign ('+' or '-')
// and one or more ASCII decimal digits, nothing else (no blanks, no digit separators).
bool isWholeNumber(std::string_view s);

// The value of such a number; nothing when `s` is none or its value does not fit in 64 bits.
std::optional<int64_t> parseInt64(std::string_view s);

}  // namespace text
