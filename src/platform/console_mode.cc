/*
 * Works out the three modes by bit arithmetic alone, without touching a console.
 */
#include "platform/console_mode.h"

namespace platform {

ConsoleInputModes consoleInputModes(uint32_t found) {
  uint32_t known = found;
  // 0x0007 lacks the bit and becomes 0x00E7 here.
  if (!(found & kConsoleExtendedFlags)) {
    known |= kConsoleExtendedFlags | kConsoleQuickEditMode | kConsoleInsertMode;
  }
  return ConsoleInputModes{
      (known | kConsoleQuickEditMode) & ~kConsoleEchoInput,
      known & ~kConsoleQuickEditMode,
      known,
  };
}

}  // namespace platform
