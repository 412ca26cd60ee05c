// HTML character references on arbitrary bytes, in text and in attribute values.

#include "check.h"
#include "text/html.h"

namespace {

void check(std::string_view in, const std::string& out) {
  if (in.find('&') == std::string_view::npos) {
    fuzz::require(out == in, "text without references passes unchanged");
  }
  if (fuzz::wellFormedUtf8(in)) {
    fuzz::require(fuzz::wellFormedUtf8(out), "valid UTF-8 stays valid UTF-8");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  check(in, text::decodeHtmlText(in));
  check(in, text::decodeHtmlAttribute(in));
  return 0;
}
