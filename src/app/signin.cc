/*
 * Loops over three steps: prompt while no key is set, check the key locally, then make one GET
 * with it. The key lives in the site object, so clearing it there sends the loop back to the
 * prompt, while leaving it alone makes the next round a retry. The loop ends with the service's
 * reply, or with nothing once the input has ended.
 */
#include "app/signin.h"

#include <string>

#include "core/failure_notice.h"

namespace app {
namespace {

constexpr std::string_view kPrompt =
    "Paste your key from your boothline dashboard, then press Enter: ";
constexpr std::string_view kRefused =
    "That key didn't work. Make a new one on your boothline dashboard and paste it here.";
constexpr std::string_view kInvalid =
    "That key isn't valid. Copy it again from your boothline dashboard and paste it here.";
constexpr std::string_view kCantReach =
    "Can't reach boothline (%v). Trying again in 15 seconds\xE2\x80\xA6";
constexpr std::string_view kNoInput =
    "No key could be read: the input has ended. Start me again with -key and your key from your "
    "boothline dashboard.";

}  // namespace

bool validKey(std::string_view key) {
  if (key.size() > kLongestKey) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // Where char is signed, a byte such as 0xC3 would be negative and count as a control character
    // below, so a key with an é would be refused.
    const auto c = static_cast<unsigned char>(key[i]);
    if (c < 0x20 || c == 0x7F) return false;
    // C1 controls, U+0080 to U+009F, in UTF-8.
    if (c == 0xC2 && i + 1 < key.size() && static_cast<unsigned char>(key[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(key[i + 1]) >= 0x80) {
      return false;
    }
  }
  return true;
}

std::optional<apiReply> signIn(site& service, Console& console, InputReader& in,
                               platform::Env& env) {
  core::FailureNotice unreachable;
  for (;;) {
    while (service.key().empty()) {
      std::optional<std::string> answer = console.ask(in, kPrompt);
      if (!answer) {
        // No answer can ever come (a closed pipe, or no console at all): asking again would
        // spin forever.
        console.print("");
        console.sayText(kNoInput);
        return std::nullopt;
      }
      service.SetKey(std::move(*answer));
    }
    if (!validKey(service.key())) {
      console.print(kInvalid);
      service.SetKey("");
      continue;
    }
    platform::Result<apiReply> result = service.call("GET", std::nullopt);
    const bool refused = result.error().kind() == platform::ErrorKind::Refused;
    if (!result.ok() && !refused) {
      console.sayIfAny(
          unreachable.Tell(fillMessage(kCantReach, {result.error()}), env.clock().Steady()));
      env.clock().Sleep(kSignInRetry);
      continue;
    }
    // Must come before the refusal check: a 401 is an answer too, and without this a later outage
    // with the same cause could go untold.
    unreachable.End();  // the service answered
    if (refused) {
      console.print(kRefused);
      service.SetKey("");
      continue;
    }
    return result.value();
  }
}

}  // namespace app
