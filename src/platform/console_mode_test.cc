#include "platform/console_mode.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// Modes as a console reports them: 0x1F7 is Windows' default for a new console window
// (processed, line and echo input, mouse, insert, QuickEdit, extended flags, auto position).
TEST(ConsoleModeTest, InputModesFromTheModeFound) {
  struct Case {
    const char* name;
    uint32_t found;
    ConsoleInputModes want;
  };
  const std::vector<Case> cases = {
      {"a new console window", 0x1F7, {0x1F3, 0x1B7, 0x1F7}},
      {"QuickEdit switched off by the DJ", 0x1B7, {0x1F3, 0x1B7, 0x1B7}},
      {"insert mode off", 0x1D7, {0x1D3, 0x197, 0x1D7}},
      {"no extended flags: QuickEdit and Insert unknown, taken as the defaults",
       0x0007,
       {0x00E3, 0x00A7, 0x00E7}},
      {"no extended flags, and bits for them that mean nothing", 0x0047, {0x00E3, 0x00A7, 0x00E7}},
      {"echo already off", 0x1F3, {0x1F3, 0x1B3, 0x1F3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleInputModes got = consoleInputModes(c.found);
    EXPECT_EQ(got.prompt, c.want.prompt);
    EXPECT_EQ(got.loop, c.want.loop);
    EXPECT_EQ(got.restore, c.want.restore);
    // Every mode carries the extended flags, so that QuickEdit is set as meant, and none but
    // the prompt's hides typing.
    EXPECT_TRUE(got.prompt & got.loop & got.restore & kConsoleExtendedFlags);
    EXPECT_FALSE(got.prompt & kConsoleEchoInput);
    EXPECT_EQ(got.loop & kConsoleEchoInput, c.found & kConsoleEchoInput);
  }
}

}  // namespace
}  // namespace platform
