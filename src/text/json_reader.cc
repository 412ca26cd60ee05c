#include "text/json_reader.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "text/ascii.h"
#include "text/case.h"
#include "text/printable.h"
#include "text/utf8.h"

namespace text {

namespace {

// One value that a member offers to a field; applied only once the whole value parsed.
struct Assignment {
  std::size_t field;
  std::variant<std::string, bool, int64_t> value;
};

// Follows nlohmann/json's SAX events, noting which top-level members fill which fields.
// Everything below the top-level object's own members is read over.
class LenientSax {
 public:
  explicit LenientSax(std::span<const JsonField> fields) : fields_(fields) {}

  bool isObject() const { return isObject_; }
  const std::vector<Assignment>& assignments() const { return assignments_; }

  bool null() {
    take();
    return true;
  }
  bool boolean(bool v) {
    offer(v);
    return true;
  }
  bool number_integer(int64_t v) {
    offer(v);
    return true;
  }
  bool number_unsigned(uint64_t v) {
    if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      offer(static_cast<int64_t>(v));
    } else {
      take();  // out of range for every field
    }
    return true;
  }
  bool number_float(double, const std::string&) {
    take();  // a fraction or an exponent fills no field
    return true;
  }
  bool string(std::string& v) {
    offer(std::move(v));
    return true;
  }
  bool binary(nlohmann::json::binary_t&) {
    take();
    return true;
  }
  bool start_object(std::size_t) {
    if (depth_ == 0) isObject_ = true;
    take();
    ++depth_;
    return true;
  }
  bool end_object() {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) {
    take();
    ++depth_;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool key(std::string& k) {
    if (depth_ == 1) member_ = match(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) {
    return false;
  }

 private:
  // The field a member's key names: an equal key first, else one equal under case folding.
  std::optional<std::size_t> match(const std::string& k) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].key == k) return i;
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (equalFold(fields_[i].key, k)) return i;
    }
    return std::nullopt;
  }

  // The current member's field, if this value is a top-level member's; consumed.
  std::optional<std::size_t> take() {
    if (depth_ != 1) return std::nullopt;
    std::optional<std::size_t> m = member_;
    member_.reset();
    return m;
  }

  template <typename T>
  void offer(T v) {
    std::optional<std::size_t> f = take();
    if (!f) return;
    using Target = T*;
    if (std::holds_alternative<Target>(fields_[*f].target)) {
      assignments_.push_back(Assignment{*f, std::move(v)});
    }
  }

  std::span<const JsonField> fields_;
  int depth_ = 0;
  bool isObject_ = false;
  std::optional<std::size_t> member_;
  std::vector<Assignment> assignments_;
};

// The code unit of the escape "\uXXXX" at s[i], or nothing when none stands there.
std::optional<char32_t> unicodeEscape(std::string_view s, std::size_t i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return std::nullopt;
  char32_t unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int d = hexValue(s[k]);
    if (d < 0) return std::nullopt;
    unit = unit * 16 + static_cast<char32_t>(d);
  }
  return unit;
}

// The JSON number that starts at s[i]: its end, and whether it is an integer within 64 bits.
// The end is i when no number in JSON's exact grammar starts there.
struct NumberToken {
  std::size_t end;
  bool fitsInt64;
};

NumberToken numberAt(std::string_view s, std::size_t i) {
  std::size_t j = i;
  const bool negative = j < s.size() && s[j] == '-';
  if (negative) ++j;
  if (j >= s.size() || !isDigit(s[j])) return {i, false};
  const std::size_t digits = j;
  if (s[j] == '0') {
    ++j;
  } else {
    while (j < s.size() && isDigit(s[j])) ++j;
  }
  bool integer = true;
  if (j + 1 < s.size() && s[j] == '.' && isDigit(s[j + 1])) {
    integer = false;
    j += 2;
    while (j < s.size() && isDigit(s[j])) ++j;
  }
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (k < s.size() && isDigit(s[k])) {
      integer = false;
      j = k;
      while (j < s.size() && isDigit(s[j])) ++j;
    }
  }
  if (!integer) return {j, false};
  // Within 64 bits: fewer than 19 digits always are; 19 or more are compared as text.
  const std::string_view magnitude = s.substr(digits, j - digits);
  const std::string_view limit = negative ? "9223372036854775808" : "9223372036854775807";
  const bool fits =
      magnitude.size() < limit.size() || (magnitude.size() == limit.size() && magnitude <= limit);
  return {j, fits};
}

// The input with what JSON's grammar allows but nlohmann/json refuses made harmless, so that
// such a value costs only its own member, not the whole input: the escape of a lone surrogate
// reads as U+FFFD, and a number that no field takes (a fraction, an exponent or beyond 64 bits,
// where a double may overflow) as null. Anything outside the grammar stays as it is.
std::string withMisfitsHarmless(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool inString = false;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (inString) {
      if (c == '"') inString = false;
      if (c != '\\' || i + 1 >= s.size()) {
        out += c;
        ++i;
        continue;
      }
      const std::optional<char32_t> unit = unicodeEscape(s, i);
      if (!unit) {
        out.append(s.substr(i, 2));  // another escape, kept whole
        i += 2;
        continue;
      }
      if (*unit >= 0xD800 && *unit <= 0xDBFF) {
        const std::optional<char32_t> low = unicodeEscape(s, i + 6);
        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
          out.append(s.substr(i, 12));
          i += 12;
          continue;
        }
      }
      if (*unit >= 0xD800 && *unit <= 0xDFFF) {
        out += "\\ufffd";
      } else {
        out.append(s.substr(i, 6));
      }
      i += 6;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '-' || isDigit(c)) {
      const NumberToken n = numberAt(s, i);
      if (n.end > i) {
        out += n.fitsInt64 ? s.substr(i, n.end - i) : std::string_view("null");
        i = n.end;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace

bool decodeLenient(std::string_view input, std::span<const JsonField> fields,
                   JsonTrailing trailing) {
  // nlohmann/json would skip a byte-order mark; JSON text does not start with one.
  if (input.substr(0, 3) == "\xEF\xBB\xBF") return false;
  std::string valid;
  if (!isValidUtf8(input)) {
    valid = validUtf8(input);
    input = valid;
  }
  const std::string cleaned = withMisfitsHarmless(input);
  input = cleaned;

  LenientSax sax(fields);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(input.begin(), input.end(), &sax,
                                   nlohmann::json::input_format_t::json,
                                   trailing == JsonTrailing::Reject);
  } catch (...) {
    ok = false;
  }
  if (!ok || !sax.isObject()) return false;

  for (const Assignment& a : sax.assignments()) {
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          *std::get<T*>(fields[a.field].target) = value;
        },
        a.value);
  }
  return true;
}

}  // namespace text
