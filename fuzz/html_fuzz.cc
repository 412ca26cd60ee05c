// HTML character references on arbitrary bytes.

#include "check.h"
#include "text/html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  const std::string out = text::decodeHtmlText(in);
  if (in.find('&') == std::string_view::npos) {
    fuzz::require(out == in, "text without references passes unchanged");
  }
  if (fuzz::wellFormedUtf8(in)) {
    fuzz::require(fuzz::wellFormedUtf8(out), "valid UTF-8 stays valid UTF-8");
  }
  return 0;
}
