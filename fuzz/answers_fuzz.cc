// The readers of Network Control answers on arbitrary bytes.

#include "check.h"
#include "network/answers.h"
#include "text/space.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A view of exactly size bytes with no terminating NUL, so the readers must keep to its length.
  const std::string_view in = fuzz::bytes(data, size);
  (void)network::yes(in);
  const std::string value = network::unquote(in);
  // The value must occur in the input as one unbroken run of bytes, so a reader that rewrote or
  // joined pieces would fail here.
  fuzz::require(value.empty() || in.find(value) != std::string_view::npos,
                "an answer's text value is part of the answer");
  if (network::readsAsClock(in)) {
    const std::string_view clock = text::trimSpace(in);
    // Length and characters are checked after trimming, so a line end around the clock does not
    // count.
    fuzz::require(
        clock.size() <= 32 && clock.find_first_of("<>{}[]\"'\n\r") == std::string_view::npos,
        "a clock is one short line without markup");
  }
  if (network::readsAsNetworkControl(in)) {
    fuzz::require(text::trimSpace(in).size() <= 32 && !network::readsAsClock(in),
                  "a yes, a no or an error code is short and never a clock");
  }
  return 0;
}
