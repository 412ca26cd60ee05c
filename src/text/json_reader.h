#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace text {

// A record field that lenient decoding may fill.
struct JsonField {
  std::string_view key;
  std::variant<std::string*, bool*, int64_t*> target;
};

enum class JsonTrailing {
  Ignore,  // read the first JSON value; whatever follows is ignored
  Reject,  // the whole input must be one JSON value (white space around it allowed)
};

// Decodes `input` leniently into `fields`, never reporting a problem. Nothing is filled unless
// the (first) value is a well-formed object. A member fills the field whose key equals its key,
// else one whose key matches under simple case folding; the later of two members wins. A value
// of the wrong kind, or null, leaves its field alone; an integer field takes only numbers
// without fraction or exponent that fit in 64 bits. Such a misfit costs only its own member,
// also where it lies beyond what a double holds (1e999); an escaped lone surrogate reads as
// U+FFFD. True when the input was such an object.
bool decodeLenient(std::string_view input, std::span<const JsonField> fields,
                   JsonTrailing trailing);

}  // namespace text
