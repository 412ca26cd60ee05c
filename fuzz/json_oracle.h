#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "text/case.h"

namespace fuzz {

// A strict second reader of JSON records, to hold the lenient one to: where the input is one
// well-formed object by nlohmann's reading, each field must take the value nlohmann sees.
class JsonOracle {
 public:
  explicit JsonOracle(std::string_view input) {
    // nlohmann also skips a byte-order mark, which the program does not ask of its reader.
    if (input.substr(0, 3) == "\xEF\xBB\xBF") return;
    object_ = nlohmann::json::parse(input, nullptr, false);
  }

  bool isObject() const { return object_.is_object(); }

  // The member named exactly `key`, when no other member's key matches it under case folding
  // (which of those would win is the lenient reader's own rule) and the input is an object.
  const nlohmann::json* member(std::string_view key) const {
    if (!object_.is_object()) return nullptr;
    const nlohmann::json* found = nullptr;
    for (const auto& [name, value] : object_.items()) {
      if (name == key) {
        found = &value;
      } else if (text::equalFold(name, key)) {
        return nullptr;
      }
    }
    return found;
  }

  void checkText(std::string_view key, const std::string& got) const {
    if (const nlohmann::json* v = member(key); v && v->is_string()) {
      require(got == v->get<std::string>(), "a text field reads as nlohmann reads it");
    }
  }

  void checkBool(std::string_view key, bool got) const {
    if (const nlohmann::json* v = member(key); v && v->is_boolean()) {
      require(got == v->get<bool>(), "a switch field reads as nlohmann reads it");
    }
  }

  void checkInteger(std::string_view key, int64_t got) const {
    const nlohmann::json* v = member(key);
    if (!v) return;
    if (v->is_number_unsigned() &&
        v->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return;
    }
    if (v->is_number_integer()) {
      require(got == v->get<int64_t>(), "a number field reads as nlohmann reads it");
    }
  }

 private:
  nlohmann::json object_;
};

}  // namespace fuzz
