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
// accepted as one, and as Windows programs take them "/name value", "/name=value" and
// "/name:value" for a name defined here; a switch is set by its name alone (or "-name=true",
// "-name=false"); the last of repeated options wins. Parsing stops at the first argument that is
// not an option, or after a bare "--"; the arguments left from there on are not used.
//
// A value with a double quote in it, of an option that is not secret, is rejected: no folder,
// address or number holds one, and it is what a backslash just before a closing quote leaves
// ("C:\History\" escapes its quote, and the rest of the line joins the value).
class OptionParser {
 public:
  explicit OptionParser(std::string program);

  // Each defines one option: one that takes a text, a whole number, or nothing (a switch). The
  // usage text names its value by `placeholder` (KEY, N).
  // A secret's value (a key, a password) is never shown: not as a default, not in a message, and
  // the words left unused right after it are not repeated either, since they may be part of it.
  enum class Shown { Plainly, Never };
  void DefineText(std::string name, std::string* target, std::string placeholder, std::string help,
                  Shown shown = Shown::Plainly);
  void DefineInteger(std::string name, std::optional<int64_t>* target, std::string placeholder,
                     std::string help);
  void DefineSwitch(std::string name, bool* target, std::string help);

  enum class Outcome {
    Parsed,    // the variables hold the options' values
    Help,      // -h, -help, -? or /?: show the usage and end successfully
    Rejected,  // show `message` and the usage and end with status 2
  };
  // The words of the command line that were not used.
  struct Unused {
    std::vector<std::string> words;  // "--" itself not among them
    bool afterDashes = false;        // they follow a "--"
    std::string afterSecret;         // the secret option whose value came just before them
  };
  // Where a secret's value stands: argument `index` from its byte `from` on.
  struct SecretPlace {
    std::size_t index = 0;
    std::size_t from = 0;
  };
  struct ParseResult {
    Outcome outcome = Outcome::Parsed;
    std::string message;  // Rejected: what was wrong, quoting the command line as it was
    // Rejected, at times: the parser's own words that follow, already printable.
    std::string advice;
    Unused unused;                     // Parsed: what was left after the options
    std::vector<SecretPlace> secrets;  // every secret value read, whatever the outcome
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
    std::string defaultText;  // empty when the default is empty, zero or off, or secret
    bool secret = false;
  };
  const Option* find(std::string_view name) const;
  // Sets the option from its value text; an error message when the text does not fit, and what
  // to do about it where the parser can tell.
  std::string set(const Option& option, const std::string& value, std::string* advice) const;
  // The rest of the command line from `i` on, unused.
  static Unused unusedFrom(const std::vector<std::string>& args, std::size_t i, bool afterDashes,
                           const Option* before);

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
  bool forgetPort = false;
  bool forgetPassword = false;
};

// Defines the program's eight options on `parser`, writing into `into`.
void defineOptions(OptionParser& parser, Options& into);

// The ports where Network Control is looked for, in order: the -port value alone when given,
// else 8080 and then the plug-in's own default, 80.
std::vector<int64_t> networkControlPorts(const std::optional<int64_t>& port);

// What the console says when words of the command line were not used (at least one): the words,
// in quotes, and the advice that fits them. Words that follow a secret's value are counted, not
// repeated: they may be half a password, on a screen that is streamed.
std::string unusedWordsMessage(const OptionParser::Unused& unused);

// Whether a Network Control password can go into a request's header at all: no CR, LF or NUL.
bool sendablePassword(std::string_view password);

}  // namespace app
