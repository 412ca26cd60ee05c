#include "app/run.h"

#include <memory>
#include <optional>
#include <string>

#include "app/config.h"
#include "app/console.h"
#include "app/defaults.h"
#include "app/loop.h"
#include "app/options.h"
#include "app/resolve.h"
#include "app/signin.h"
#include "app/site.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_interrupt.h"
#include "platform/console_mode.h"
#include "platform/http_client.h"
#include "platform/key_store.h"
#include "platform/ticker.h"
#include "text/printable.h"

namespace app {

int run(const std::vector<std::string>& args) {
  platform::setUpConsole();

  OptionParser parser("boothline-now-playing");
  CommandLine options;
  defineOptions(parser, options);
  OptionParser::Result parsed = parser.Parse(args);
  if (parsed.outcome == OptionParser::Outcome::Help) {
    platform::writeErr(parser.Usage());
    return 0;
  }
  if (parsed.outcome == OptionParser::Outcome::Rejected) {
    // The message quotes the command line, which may hold anything.
    platform::writeErr(text::printable(parsed.message) + "\n" + parser.Usage());
    return 2;
  }

  platform::writeOut("boothline now playing " + std::string(version) +
                     "\nSends what you play in VirtualDJ to your boothline page. Leave this "
                     "window open while you play.\n\n");

  platform::Clock& clock = platform::systemClock();
  Console console(clock);
  LineReader answers;
  const platform::KeyStore keys{std::string(kKeyStoreEntry)};
  platform::Result<SavedSettings> loaded = loadConfig(keys);
  reportLoad(console, loaded.error);
  const SavedSettings& saved = loaded.value;

  site service(resolveSite(options.site, saved.site),
               resolveKey(options.key, options.reset, saved.key),
               std::make_unique<platform::HttpClient>(kServiceTimeout));
  std::optional<apiReply> reply = signIn(service, console, answers, clock);
  if (!reply) return 1;
  // From here on nothing is read from the console, and a click in its window must never pause
  // the program; the console is put back as found when the run ends.
  platform::SteadyConsole steady;
  reportSave(console, saveConfig(keys, service.key, service.base));
  // The loop catches the interrupt from here on; catching it before the "Connected to" line
  // means a Ctrl+C given once that line shows is never lost to the default handling.
  platform::ConsoleInterrupt::Start();
  console.say("Connected to %s. Your page: %s", reply->Name, reply->Page);

  platform::ConsoleTicker ticker(kTickPeriod);
  PollLoop loop(service, LoopSettings{options.port, options.password, options.history}, clock,
                console, keys);
  loop.Run(ticker);
  return 0;
}

}  // namespace app
