// The program's options from arbitrary arguments: the input split at NUL bytes. A secret's place
// lies within the arguments, and the words that follow a secret are never shown.

#include <algorithm>
#include <vector>

#include "app/options.h"
#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  std::vector<std::string> args;
  for (size_t start = 0; start <= in.size();) {
    const size_t nul = std::min(in.find('\0', start), in.size());
    args.emplace_back(in.substr(start, nul - start));
    start = nul + 1;
  }
  app::Options options;
  app::OptionParser parser("boothline-now-playing");
  app::defineOptions(parser, options);
  const app::OptionParser::ParseResult result = parser.Parse(args);
  fuzz::require((result.outcome == app::OptionParser::Outcome::Rejected) == !result.message.empty(),
                "a rejection, and only a rejection, says why");
  for (const app::OptionParser::SecretPlace& place : result.secrets) {
    fuzz::require(place.index < args.size() && place.from <= args[place.index].size(),
                  "a secret's place lies within the arguments");
  }
  if (!result.unused.words.empty() && !result.unused.afterSecret.empty()) {
    app::OptionParser::Unused blank = result.unused;
    std::fill(blank.words.begin(), blank.words.end(), "x");
    fuzz::require(app::unusedWordsMessage(result.unused) == app::unusedWordsMessage(blank),
                  "the words after a secret are not shown");
  }
  return 0;
}
