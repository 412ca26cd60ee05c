// The readers of Network Control answers on arbitrary bytes.

#include "check.h"
#include "network/answers.h"
#include "text/space.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  (void)network::yes(in);
  const std::string value = network::unquote(in);
  fuzz::require(value.empty() || in.find(value) != std::string_view::npos,
                "an answer's text value is part of the answer");
  if (network::readsAsClock(in)) {
    const std::string_view clock = text::trimSpace(in);
    fuzz::require(clock.size() <= 24 && clock.find(':') != std::string_view::npos &&
                      clock.find_first_of("<>{}\"'\n\r") == std::string_view::npos,
                  "a clock is one short line with a colon and no markup");
  }
  return 0;
}
