/*
 * Turns messages into time-stamped console lines and reads answers a line at a time. A message is
 * filled by fillMessage, stamped in sayText and handed to the sink as one string. A prompt goes to
 * the same sink without a stamp, and its answer comes from an InputReader. The reader keeps bytes
 * read past a line, so successive answers need the same reader.
 */
#include "app/console.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/printable.h"
#include "text/space.h"

namespace app {

std::string clockText(const text::Civil& local) {
  int hour = local.hour % 12;
  // Hours 0 and 12 both leave 0 here and show as 12; the am or pm below comes from the full hour.
  if (hour == 0) hour = 12;
  std::string out = std::to_string(hour);
  out += ':';
  out += static_cast<char>('0' + local.minute / 10);
  out += static_cast<char>('0' + local.minute % 10);
  out += local.hour < 12 ? " am" : " pm";
  return out;
}

std::string fillMessage(std::string_view format, std::initializer_list<MessageArg> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '%' && i + 1 < format.size()) {
      char verb = format[i + 1];
      if (verb == '%') {
        out += '%';
        ++i;
        continue;
      }
      // The three letters are interchangeable: each takes the next argument, whatever its type.
      // With no argument left the percent sign is copied as it stands, and surplus arguments are
      // dropped.
      if ((verb == 's' || verb == 'd' || verb == 'v') && next != args.end()) {
        out += text::printable(next->text());
        ++next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

InputReader::InputReader(platform::Env& env)
    : InputReader([&env](char* buffer, std::size_t size) { return env.ReadIn(buffer, size); }) {
  env_ = &env;
}

InputReader::InputReader(ReadBytes readBytes) : readBytes_(std::move(readBytes)) {}

std::optional<std::string> InputReader::ReadLine() {
  std::string line;
  bool any = false;
  for (;;) {
    if (start_ < end_) {
      const char* begin = buffer_.data() + start_;
      const char* stop = buffer_.data() + end_;
      const char* feed = std::find(begin, stop, '\n');
      const char* take = feed == stop ? stop : feed + 1;
      // The line never grows past kLongestLine, so this cannot wrap below zero. At 0 the rest of
      // the line is still consumed but not kept, and its line feed is lost too.
      const std::size_t room = kLongestLine - line.size();
      line.append(begin, std::min(static_cast<std::size_t>(take - begin), room));
      any = true;
      start_ += static_cast<std::size_t>(take - begin);
      if (feed != stop) return line;
    }
    // After a read of 0 bytes the input function is not called again.
    if (ended_) break;
    start_ = end_ = 0;
    std::size_t n = readBytes_(buffer_.data(), buffer_.size());
    if (n == 0) {
      ended_ = true;
      break;
    }
    end_ = std::min(n, buffer_.size());
  }
  if (!any) return std::nullopt;
  return line;
}

std::unique_ptr<platform::HiddenTyping> InputReader::HideTyping() {
  if (env_ == nullptr) return nullptr;
  return env_->HideTyping();
}

Console::Console(platform::Env& env)
    : Console(env.clock(), [&env](std::string_view text) { env.WriteOut(text); }) {}

Console::Console(platform::Clock& clock, Sink out) : clock_(clock), out_(std::move(out)) {}

void Console::sayText(std::string_view message) {
  std::string line = "[";
  line += clockText(clock_.zone().ToLocal(clock_.Now()));
  line += "] ";
  line += message;
  line += '\n';
  out_(line);
}

void Console::sayIfAny(std::string_view message) {
  if (!message.empty()) sayText(message);
}

void Console::print(std::string_view line) {
  std::string text(line);
  text += '\n';
  out_(text);
}

std::optional<std::string> Console::ask(InputReader& in, std::string_view prompt) {
  // Taken before the prompt goes out and held until return, so typing stays hidden throughout the
  // read.
  std::unique_ptr<platform::HiddenTyping> hidden = in.HideTyping();
  out_(prompt);
  std::optional<std::string> line = in.ReadLine();
  if (!line) return std::nullopt;  // at the end of input the caller ends the line itself
  // The line feed typed was not shown.
  if (hidden && hidden->active()) out_("\n");
  return std::string(text::trimSpace(*line));
}

}  // namespace app
