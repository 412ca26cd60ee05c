// Elements of playlist lines and settings files: the input is the element's name, a NUL byte
// and the text (the whole input is the text of a <title> element when it holds no NUL).

#include "check.h"
#include "history/tag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  std::string_view name = "title", text = in;
  if (const size_t nul = in.find('\0'); nul != std::string_view::npos) {
    name = in.substr(0, nul);
    text = in.substr(nul + 1);
  }
  const std::optional<std::string_view> raw = history::rawTag(name, text);
  if (raw) {
    fuzz::require(
        raw->data() >= text.data() && raw->data() + raw->size() <= text.data() + text.size(),
        "raw content is part of the text");
  }
  fuzz::require(history::tag(name, text) == (raw ? history::tagValue(*raw) : ""),
                "tag decodes the raw content");
  return 0;
}
