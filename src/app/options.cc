#include "app/options.h"

#include <optional>
#include <utility>

#include "text/number.h"

namespace app {
namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

OptionParser::OptionParser(std::string program) : program_(std::move(program)) {}

void OptionParser::DefineText(std::string name, std::string* target, std::string placeholder,
                              std::string help) {
  options_.push_back({std::move(name), target, std::move(placeholder), std::move(help), *target});
}

void OptionParser::DefineInteger(std::string name, std::optional<int64_t>* target,
                                 std::string placeholder, std::string help) {
  options_.push_back({std::move(name), target, std::move(placeholder), std::move(help),
                      *target ? std::to_string(**target) : ""});
}

void OptionParser::DefineSwitch(std::string name, bool* target, std::string help) {
  options_.push_back({std::move(name), target, "", std::move(help), *target ? "true" : ""});
}

const OptionParser::Option* OptionParser::find(std::string_view name) const {
  for (const Option& o : options_) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

std::string OptionParser::set(const Option& option, const std::string& value) const {
  if (auto* text = std::get_if<std::string*>(&option.target)) {
    **text = value;
    return "";
  }
  std::string fault = "invalid value " + quoted(value) + " for option -" + option.name + ": ";
  if (auto* number = std::get_if<std::optional<int64_t>*>(&option.target)) {
    // Decimal, with an optional sign; any value that fits in 64 bits.
    if (!text::isWholeNumber(value)) return fault + "not a whole number";
    const std::optional<int64_t> parsed = text::parseInt64(value);
    if (!parsed) return fault + "out of range";
    **number = *parsed;
    return "";
  }
  bool* flag = std::get<bool*>(option.target);
  static const char* const kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static const char* const kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (const char* t : kTrue) {
    if (value == t) {
      *flag = true;
      return "";
    }
  }
  for (const char* f : kFalse) {
    if (value == f) {
      *flag = false;
      return "";
    }
  }
  return fault + "not true or false";
}

OptionParser::ParseResult OptionParser::Parse(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "/?") return {Outcome::Help, ""};  // as Windows programs take it
    if (arg.size() < 2 || arg[0] != '-') {        // the first argument that is not an option
      return {Outcome::Parsed, "", args.size() - i};
    }
    std::size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) {  // "--" ends the options
      return {Outcome::Parsed, "", args.size() - i - 1};
    }
    std::string body = arg.substr(dashes);
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      return {Outcome::Rejected, "bad option syntax: " + arg};
    }
    std::size_t equals = body.find('=');
    std::string name = body.substr(0, equals);
    const Option* option = find(name);
    if (!option) {
      if (name == "h" || name == "help" || name == "?") return {Outcome::Help, ""};
      return {Outcome::Rejected, "unknown option: -" + name};
    }
    std::string fault;
    if (equals != std::string::npos) {
      fault = set(*option, body.substr(equals + 1));
    } else if (auto* flag = std::get_if<bool*>(&option->target)) {
      **flag = true;
    } else if (i + 1 < args.size()) {
      fault = set(*option, args[++i]);
    } else {
      fault = "option needs a value: -" + name;
    }
    if (!fault.empty()) return {Outcome::Rejected, fault};
  }
  return {Outcome::Parsed, ""};
}

std::string OptionParser::Usage() const {
  std::string out = "Usage: " + program_ + " [options]\n";
  for (const Option& o : options_) {
    out += "  -" + o.name;
    if (!o.placeholder.empty()) out += " " + o.placeholder;
    out += "\n        " + o.help;
    if (!o.defaultText.empty()) {
      bool text = std::holds_alternative<std::string*>(o.target);
      out += " (default " + (text ? quoted(o.defaultText) : o.defaultText) + ")";
    }
    out += "\n";
  }
  return out;
}

}  // namespace app

namespace app {

void defineOptions(OptionParser& parser, Options& into) {
  parser.DefineText("key", &into.key, "KEY", "your boothline key (saved for next time)");
  parser.DefineText("site", &into.site, "URL", "boothline address (for testing)");
  parser.DefineInteger("port", &into.port, "N",
                       "VirtualDJ Network Control port (found by itself on 80 or 8080)");
  parser.DefineText("password", &into.password, "PW",
                    "VirtualDJ Network Control password, if you set one");
  parser.DefineText("history", &into.history, "FOLDER",
                    "VirtualDJ History folder (or VirtualDJ's own folder holding it), if it's "
                    "somewhere unusual");
  parser.DefineSwitch("reset", &into.reset,
                      "ask for a new key and replace the saved one once it is accepted");
}

std::vector<int64_t> networkControlPorts(const std::optional<int64_t>& port) {
  if (port) return {*port};
  return {8080, 80};
}

std::string unusedWordsMessage(std::size_t count) {
  const std::string what =
      count == 1 ? "the last word" : "the last " + std::to_string(count) + " words";
  return "I didn't use " + what + " of the command line. Put a password with spaces in quotes.";
}

}  // namespace app
