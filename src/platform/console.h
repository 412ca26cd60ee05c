#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The process's standard streams as the program uses them: whole texts written and flushed at
// once, and standard input read as raw bytes.

// Prepares the standard streams; call once at start. On Windows the console window's title reads
// "boothline now playing", its code pages stay as found (text goes to and from the console in
// UTF-16), and standard output and error are in binary mode, so a line ends in "\n" alone as on
// Linux. On Linux a closed standard output or error no longer ends the program (SIGPIPE is
// ignored); writes to it just fail.
void setUpConsole();

// Writes the text to standard output or standard error at once. Failures are ignored.
void writeOut(std::string_view text);
void writeErr(std::string_view text);

// Reads at most `size` bytes of standard input into `buffer`, waiting until some come. Returns
// how many were read: 0 at the end of input or on any failure. On a Windows console the text
// typed is delivered as UTF-8, and a line that starts with Ctrl+Z ends the input.
std::size_t readIn(char* buffer, std::size_t size);

// Whether the console window closes when the program ends, and its last lines with it: on
// Windows, when the program is the only process attached to its console (started by a
// double-click or a shortcut, not from a console window) and standard input reads that console,
// so that the DJ can press Enter. Never on Linux, whose terminals belong to a shell.
bool windowClosesWithProgram();

}  // namespace platform
