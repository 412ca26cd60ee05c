#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/clock.h"
#include "platform/console_mode.h"
#include "platform/env.h"
#include "platform/error.h"
#include "text/time.h"

namespace app {

// The clock time that console lines carry: the hour on the 12-hour clock without a leading zero,
// the minutes, and "am" or "pm" ("9:05 pm", "12:30 am", "12:00 pm").
std::string clockText(const text::Civil& local);

// One argument of a console message, as text: a text, a whole number or an error's message.
class MessageArg {
 public:
  MessageArg(std::string_view s) : text_(s) {}
  MessageArg(const char* s) : text_(s) {}
  MessageArg(const std::string& s) : text_(s) {}
  MessageArg(const platform::Error& e) : text_(e.message()) {}
  template <typename Int,
            typename = std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, bool>>>
  MessageArg(Int n) : text_(std::to_string(n)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The format with %s (a text), %d (a number) and %v (an error's message) filled by the arguments
// in order; "%%" is a percent sign. A placeholder without an argument stays as written. The
// arguments come from outside (titles, names, error causes, paths), so their control
// characters show as U+FFFD (text::printable); the format itself is the program's own.
std::string fillMessage(std::string_view format, std::initializer_list<MessageArg> args);

// Reads standard input (or any function that reads bytes) a line at a time through one buffer of
// 4096 bytes.
// Made once and used for every answer, so that bytes read past one line are kept for the next.
class InputReader {
 public:
  // Fills the buffer with up to `size` bytes; 0 means the input has ended.
  using ReadBytes = std::function<std::size_t(char* buffer, std::size_t size)>;
  static constexpr std::size_t kBufferSize = 4096;
  // A line is read to its end however long it is, but only this much of it is kept, so that
  // endless input cannot take all memory.
  static constexpr std::size_t kLongestLine = kBufferSize;

  // Reads the Env's standard input, whose typing can be hidden; the Env must outlive the reader.
  explicit InputReader(platform::Env& env);
  explicit InputReader(ReadBytes readBytes);

  // The next line, line feed included (its first kLongestLine bytes when longer); at the end of
  // input whatever is left. Nothing once the input has ended and not one byte was left.
  std::optional<std::string> ReadLine();

  // Hides what is typed while the result lives, where this reads standard input and the Env can
  // hide it; nothing otherwise.
  std::unique_ptr<platform::HiddenTyping> HideTyping();

 private:
  ReadBytes readBytes_;
  platform::Env* env_ = nullptr;  // whose standard input this reads, if any
  std::array<char, kBufferSize> buffer_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

// The console as the program writes to it: every line goes out and is flushed at once, and
// failures to write are ignored. Time-stamped lines read the time from the clock.
class Console {
 public:
  using Sink = std::function<void(std::string_view)>;

  // Writes to the Env's standard output, with the Env's clock; the Env must outlive the console.
  explicit Console(platform::Env& env);
  Console(platform::Clock& clock, Sink out);

  // "[9:05 pm] message\n", the message being the format filled with the arguments.
  template <typename... Args>
  void say(std::string_view format, const Args&... args) {
    sayText(fillMessage(format, {MessageArg(args)...}));
  }
  void sayText(std::string_view message);
  // sayText for a line that a rule gave: an empty one means there is nothing to say.
  void sayIfAny(std::string_view message);

  // The line as it is, without a time stamp, and its line feed.
  void print(std::string_view line);

  // Writes the prompt (no line end) and reads one answer from `in`, with the white space around
  // it removed. An empty line gives an empty answer; nothing means the input has ended with
  // nothing read, so no answer will ever come. The answer is a secret: where `in` reads a
  // terminal or console, what is typed is not shown, and the line is ended after an answer so
  // that the next line starts cleanly.
  std::optional<std::string> ask(InputReader& in, std::string_view prompt);

 private:
  platform::Clock& clock_;
  Sink out_;
};

}  // namespace app
