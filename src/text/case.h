#pragma once

#include <string>
#include <string_view>

namespace text {

// Unicode simple case folding (one character to one character; no full folding, so ß does not
// match "ss"). Two characters are equivalent exactly when simpleFold gives the same for both.
char32_t simpleFold(char32_t c);

// Whether two UTF-8 texts are equal under simple case folding. Reads both in place, without
// allocating, and stops at the first pair of characters that differs. A byte that does not start
// a valid UTF-8 sequence reads as U+FFFD.
bool equalFold(std::string_view a, std::string_view b);

// The simple lower-case mapping of one character.
char32_t simpleLower(char32_t c);

// The text lower-cased character by character; invalid bytes come out as U+FFFD.
std::string toLower(std::string_view s);

// ASCII-only case rules, for protocol texts (header names, schemes, host names, file endings).
constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
std::string asciiLowerText(std::string_view s);
bool equalAsciiFold(std::string_view a, std::string_view b);

}  // namespace text
