#include "app/run.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/config.h"
#include "app/console.h"
#include "app/defaults.h"
#include "app/loop.h"
#include "app/options.h"
#include "app/play_memory.h"
#include "app/resolve.h"
#include "app/settings_folder.h"
#include "app/signin.h"
#include "app/site.h"
#include "app/system_draw.h"
#include "platform/console_mode.h"
#include "platform/env.h"
#include "platform/ticker.h"
#include "platform/url.h"
#include "text/printable.h"

namespace app {
namespace {

// The name of the claim that lets one copy run at a time.
constexpr char kOneCopyName[] = "boothline-now-playing";

constexpr std::string_view kAnotherCopy =
    "I'm already running in another window. Close this one; the other keeps your page up to "
    "date.";

constexpr std::string_view kNoClaim =
    "Couldn't make sure I'm the only copy running (%v). Going on; if I'm open in another "
    "window too, close one of them.";

constexpr std::string_view kKeyInClear =
    "I won't send your key over plain http to %s: anyone on the way could read it. Start me "
    "with -site and an https:// address.";

constexpr std::string_view kKeyElsewhere =
    "Your saved key belongs to %s, so I won't send it to %s. Paste the key for that address, or "
    "start me without -site.";

constexpr std::string_view kPasswordUnsendable =
    "That Network Control password holds a line break or a NUL, so it can't be sent. Start me "
    "with -password and the password set in the plug-in, or with -forget-password.";

constexpr std::string_view kPressEnter = "\nPress Enter to close this window.";

int runToEnd(platform::Env& env, const std::vector<std::string>& args) {
  OptionParser parser("boothline-now-playing");
  Options options;
  defineOptions(parser, options);
  OptionParser::ParseResult parsed = parser.Parse(args);
  // Other accounts may read the command line while the program runs.
  for (const OptionParser::SecretPlace& secret : parsed.secrets) {
    env.HideArgument(secret.index, secret.from);
  }
  if (parsed.outcome == OptionParser::Outcome::Help) {
    env.WriteErr(parser.Usage());
    return 0;
  }
  if (parsed.outcome == OptionParser::Outcome::Rejected) {
    // The message quotes the command line, which may hold anything.
    env.WriteErr(text::printable(parsed.message) + parsed.advice + "\n" + parser.Usage());
    return 2;
  }

  Console console(env);
  // Two copies would post every play twice. Checked before anything is read or asked, but after
  // the command line, so that -h and a rejected command line need no claim.
  const platform::Result<bool> claim = env.ClaimOnlyCopy(kOneCopyName);
  if (claim.ok() && !claim.value()) {
    console.sayText(kAnotherCopy);
    return 1;
  }

  env.WriteOut("boothline now playing " + std::string(version) +
               "\nSends what you play in VirtualDJ to your boothline page. Leave this "
               "window open while you play.\n\n");
  if (!parsed.unused.words.empty()) console.sayText(unusedWordsMessage(parsed.unused));
  if (!claim.ok()) console.say(kNoClaim, claim.error());
  if (!settingsFolder(env)) console.sayText(kMemoryOnly);

  InputReader answers(env);
  const LoadedSettings loaded = loadConfig(env);
  reportLoad(console, loaded.unreadable);
  const SavedSettings& saved = loaded.saved;

  const std::optional<int64_t> port = resolvePort(options.port, options.forgetPort, saved.port);
  const std::string password =
      resolvePassword(options.password, options.forgetPassword, saved.password);
  if (!sendablePassword(password)) {
    console.sayText(kPasswordUnsendable);
    return 2;
  }

  const std::string address = resolveSite(options.site, saved.site);
  const bool keyFits = savedKeyFits(address, saved.site);
  site service(env, address, resolveKey(options.key, options.reset, keyFits ? saved.key : ""));
  // Refused before any request, and so never saved: whether it came from -site or from the
  // settings of an older version, such an address would hand the key to anyone on the way.
  if (service.sendsKeyInClear()) {
    console.say(kKeyInClear, platform::redactUrl(service.base()));
    return 1;
  }
  if (!keyFits && !saved.key.empty() && service.key().empty() && !options.reset) {
    console.say(kKeyElsewhere, platform::redactUrl(resolveSite("", saved.site)),
                platform::redactUrl(address));
  }
  std::optional<apiReply> reply = signIn(service, console, answers, env);
  if (!reply) return 1;
  // From here on nothing is read from the console, and a click in its window must never pause
  // the program; the console is put back as found when the run ends.
  std::unique_ptr<platform::SteadyConsole> steady = env.HoldConsoleSteady();
  reportSave(console,
             saveConfig(env, SavedSettings{service.key(), service.base(), port, password}));
  // The loop catches the interrupt from here on; catching it before the "Connected to" line
  // means a Ctrl+C given once that line shows is never lost to the default handling.
  env.CatchInterrupt();
  console.say("Connected to %s. Your page: %s", reply->Name, reply->Page);

  std::unique_ptr<platform::LoopEvents> events = env.NewLoopEvents(kTickPeriod);
  PollLoop loop(
      service,
      LoopSettings{networkControlPorts(port), password, options.history, playMemoryPath(env)}, env,
      console, systemDraw());
  loop.Run(*events);
  return 0;
}

}  // namespace

int run(platform::Env& env, const std::vector<std::string>& args) {
  env.SetUpConsole();
  const int status = runToEnd(env, args);
  // A window opened for the program alone (a double-click) would close now, and the reason the
  // program ended would go with it.
  if (env.WindowClosesWithProgram()) {
    env.WriteOut(kPressEnter);
    InputReader(env).ReadLine();
  }
  return status;
}

}  // namespace app
