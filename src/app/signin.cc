#include "app/signin.h"

#include <string>

namespace app {
namespace {

constexpr std::string_view kPrompt =
    "Paste your key from your boothline dashboard, then press Enter: ";
constexpr std::string_view kRefused =
    "That key didn't work. Make a new one on your boothline dashboard and paste it here.";
constexpr std::string_view kCantReach =
    "Can't reach boothline (%v). Trying again in 15 seconds\xE2\x80\xA6";
constexpr std::string_view kNoInput =
    "No key could be read: the input has ended. Start me again with -key and your key from your "
    "boothline dashboard.";

}  // namespace

std::optional<apiReply> signIn(site& service, Console& console, LineReader& in,
                               platform::Clock& clock) {
  for (;;) {
    while (service.key.empty()) {
      std::optional<std::string> answer = console.ask(in, kPrompt);
      if (!answer) {
        // No answer can ever come (a closed pipe, or no console at all): asking again would
        // spin forever.
        console.print("");
        console.sayText(kNoInput);
        return std::nullopt;
      }
      service.key = std::move(*answer);
    }
    platform::Result<apiReply> result = service.call("GET", std::nullopt);
    if (result.error == errBadKey) {
      console.print(kRefused);
      service.key.clear();
      continue;
    }
    if (result.error) {
      console.say(kCantReach, result.error);
      clock.Sleep(kSignInRetry);
      continue;
    }
    return result.value;
  }
}

}  // namespace app
