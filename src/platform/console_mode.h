#pragma once

#include <cstdint>

namespace platform {

// How the console behaves while the program reads the key and while it runs its loop: nothing
// typed is shown while the key is read, and on Windows a click in the window never pauses the
// program. Whatever is changed is put back.

// Bits of a Windows console's input mode, as the console API defines them.
inline constexpr uint32_t kConsoleEchoInput = 0x0004;
inline constexpr uint32_t kConsoleInsertMode = 0x0020;
inline constexpr uint32_t kConsoleQuickEditMode = 0x0040;
inline constexpr uint32_t kConsoleExtendedFlags = 0x0080;

// The input modes the program sets on a Windows console, worked out from the mode it found.
// QuickEdit and Insert are read and set only together with the extended-flags bit; a mode found
// without that bit says nothing about them, and the console's defaults (both on) are taken.
struct ConsoleInputModes {
  uint32_t prompt;   // while the key is read: nothing typed is shown; QuickEdit on, so that the
                     // DJ can paste with the mouse
  uint32_t loop;     // while the loop runs: QuickEdit off, so that a click in the window never
                     // starts a selection that holds every write of the program
  uint32_t restore;  // at the end: the mode found
};
ConsoleInputModes consoleInputModes(uint32_t found);

// While alive, what is typed is not shown, where standard input is a terminal (Linux: echo off)
// or a console (Windows: echo input off). The mode found is put back at the end, and also when
// the console interrupt (or, on Linux, a signal that ends the program) comes meanwhile: the
// program then still ends the platform's default way. One at a time.
class HiddenTyping {
 public:
  // Nothing changes when `wanted` is false or standard input is neither terminal nor console.
  explicit HiddenTyping(bool wanted);
  ~HiddenTyping();
  HiddenTyping(const HiddenTyping&) = delete;
  HiddenTyping& operator=(const HiddenTyping&) = delete;

  // Whether typing is hidden, so that the line the answer ended is not shown either.
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

// While alive, a click in the console window cannot pause the program (Windows: QuickEdit off,
// from the loop's mode above); the input mode found is put back at the end. Nothing on Linux,
// whose terminals never hold a program's writes for a selection.
class SteadyConsole {
 public:
  SteadyConsole();
  ~SteadyConsole();
  SteadyConsole(const SteadyConsole&) = delete;
  SteadyConsole& operator=(const SteadyConsole&) = delete;

 private:
  bool active_ = false;
};

}  // namespace platform
