#include "text/json_reader.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "text/case.h"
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

bool isValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    Rune r = decodeRune(s, i);
    if (r.cp == kReplacementChar && r.len == 1) return false;  // a real U+FFFD takes 3 bytes
    i += r.len;
  }
  return true;
}

// Bytes that are not UTF-8 read as U+FFFD, as a reader of text would show them.
std::string replaceInvalidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    Rune r = decodeRune(s, i);
    if (r.cp == kReplacementChar) {
      appendUtf8(out, kReplacementChar);
    } else {
      out.append(s.substr(i, r.len));
    }
    i += r.len;
  }
  return out;
}

}  // namespace

bool decodeLenient(std::string_view input, std::span<const JsonField> fields,
                   JsonTrailing trailing) {
  // nlohmann/json would skip a byte-order mark; JSON text does not start with one.
  if (input.substr(0, 3) == "\xEF\xBB\xBF") return false;
  std::string cleaned;
  if (!isValidUtf8(input)) {
    cleaned = replaceInvalidUtf8(input);
    input = cleaned;
  }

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
