#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app {

// The command-line parser: each option is written into a variable of the caller, whose value at
// definition is the default shown in the usage text (a number option stays absent unless
// given). Options are single-dash flags as usual: "-name value", "-name=value", two dashes
// accepted as one; a switch is set by its name alone (or "-name=true", "-name=false"); the last
// of repeated options wins. Parsing stops at the first argument that is not an option, or after
// a bare "--"; the arguments left from there on are counted, not used.
class OptionParser {
 public:
  explicit OptionParser(std::string program);

  // Each defines one option: one that takes a text, a whole number, or nothing (a switch). The
  // usage text names its value by `placeholder` (KEY, N).
  void DefineText(std::string name, std::string* target, std::string placeholder, std::string help);
  void DefineInteger(std::string name, std::optional<int64_t>* target, std::string placeholder,
                     std::string help);
  void DefineSwitch(std::string name, bool* target, std::string help);

  enum class Outcome {
    Parsed,    // the variables hold the options' values
    Help,      // -h, -help, -? or /?: show the usage and end successfully
    Rejected,  // show `message` and the usage and end with status 2
  };
  struct ParseResult {
    Outcome outcome = Outcome::Parsed;
    std::string message;
    // Parsed: how many arguments were left unused after the options ("--" itself not counted).
    std::size_t leftover = 0;
  };
  // Parses the arguments that follow the program's name.
  ParseResult Parse(const std::vector<std::string>& args);

  // "Usage of NAME:" and one entry per option in the order defined, each with its help text
  // and any default that is not empty, zero or off.
  std::string Usage() const;

 private:
  struct Option {
    std::string name;
    std::variant<std::string*, std::optional<int64_t>*, bool*> target;
    std::string placeholder;  // empty for a switch
    std::string help;
    std::string defaultText;  // empty when the default is empty, zero or off
  };
  const Option* find(std::string_view name) const;
  // Sets the option from its value text; an error message when the text does not fit.
  std::string set(const Option& option, const std::string& value) const;

  std::string program_;
  std::vector<Option> options_;
};

}  // namespace app

namespace app {

// The program's options, with their defaults.
struct Options {
  std::string key;
  std::string site;
  std::optional<int64_t> port;  // absent unless -port is given
  std::string password;
  std::string history;
  bool reset = false;
};

// Defines the program's six options on `parser`, writing into `into`.
void defineOptions(OptionParser& parser, Options& into);

// The ports where Network Control is looked for, in order: the -port value alone when given,
// else 8080 and then the plug-in's own default, 80.
std::vector<int64_t> networkControlPorts(const std::optional<int64_t>& port);

// What the console says when `count` (at least 1) words of the command line were not used. The
// words themselves are not repeated: they may be half a password, on a screen that is streamed.
std::string unusedWordsMessage(std::size_t count);

}  // namespace app
