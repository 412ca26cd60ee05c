/*
 * Reads the command line into variables that the caller owns, and words the messages about what
 * could not be read. The Define calls record a name, a target pointer and the default text; Parse
 * then walks the arguments from left to right, looks up each name with find and stores its value
 * through set. Parsing stops at the first fault, help request or word that is not an option.
 * Positions of secret values are collected on the way and go back with the result, also when it is
 * a rejection. Targets are written as soon as their option is read, so options before a rejected
 * one have already taken effect.
 */
#include "app/options.h"

#include <optional>
#include <utility>

#include "text/number.h"
#include "text/printable.h"

namespace app {
namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

OptionParser::OptionParser(std::string program) : program_(std::move(program)) {}

// The default shown by Usage() is copied from *target now, so the target must hold its default
// before this call. A secret gets an empty default text, which keeps its current value out of the
// help.
void OptionParser::DefineText(std::string name, std::string* target, std::string placeholder,
                              std::string help, Shown shown) {
  const bool secret = shown == Shown::Never;
  options_.push_back({std::move(name), target, std::move(placeholder), std::move(help),
                      secret ? "" : *target, secret});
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

// Returns an empty string on success and the fault otherwise; on a fault the target keeps its old
// value. The kind of target pointer decides how the value is read.
std::string OptionParser::set(const Option& option, const std::string& value,
                              std::string* advice) const {
  if (auto* text = std::get_if<std::string*>(&option.target)) {
    const std::size_t quote = value.find('"');
    // On Windows, -history "D:\Music\" -port 81 arrives as the single value D:\Music" -port 81,
    // because \" is a literal quote. The advice then shows the part before the quote, D:\Music. A
    // secret skips this check: it may hold a quote itself, and the fault would print it.
    if (!option.secret && quote != std::string::npos) {
      *advice =
          ": a backslash just before a closing quote keeps the quote open, so the rest of the "
          "line joined the value. Leave that backslash out: -" +
          option.name + " " + quoted(text::printable(value.substr(0, quote)));
      return "the value of -" + option.name + " holds a quote (" + value + ")";
    }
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
  // The one kind of target left; std::get would throw for another. The spellings below must match
  // exactly, so "yes" or "tRUE" is a fault.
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

OptionParser::Unused OptionParser::unusedFrom(const std::vector<std::string>& args, std::size_t i,
                                              bool afterDashes, const Option* before) {
  Unused unused;
  unused.words.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  unused.afterDashes = afterDashes;
  // The words may be the rest of a secret typed without quotes, so its option is named here for
  // unusedWordsMessage to hide them. After "--" they were set apart on purpose and are not hidden.
  if (before && before->secret && !afterDashes) unused.afterSecret = before->name;
  return unused;
}

OptionParser::ParseResult OptionParser::Parse(const std::vector<std::string>& args) {
  ParseResult result;
  const Option* last = nullptr;  // the option read last, if it took a value
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Has to come before the general "/" case, where "?" is no defined name and would end up among
    // the unused words.
    if (arg == "/?")
      return {Outcome::Help, "", "", {}, result.secrets};  // as Windows programs take it
    std::string body;
    std::size_t equals = std::string::npos;
    if (arg.size() >= 2 && arg[0] == '/') {
      // Only a name defined here: any other word starting with "/" may be a path.
      body = arg.substr(1);
      // After "/" both "=" and ":" split name and value: /port:8081 gives "port" and "8081". After
      // "-" only "=" does, so -port:8081 is an unknown option.
      equals = body.find_first_of("=:");
      if (!find(body.substr(0, equals))) {
        result.unused = unusedFrom(args, i, false, last);
        return result;
      }
    } else if (arg.size() < 2 || arg[0] != '-') {  // the first argument that is not an option
      result.unused = unusedFrom(args, i, false, last);
      return result;
    } else {
      std::size_t dashes = arg[1] == '-' ? 2 : 1;
      if (dashes == 2 && arg.size() == 2) {  // "--" ends the options
        // Starts at i + 1 to leave out the "--" itself; when it is the last argument, the list of
        // words is empty.
        result.unused = unusedFrom(args, i + 1, true, last);
        return result;
      }
      body = arg.substr(dashes);
      if (body.empty() || body[0] == '-' || body[0] == '=') {
        return {Outcome::Rejected, "bad option syntax: " + arg, "", {}, result.secrets};
      }
      equals = body.find('=');
    }
    std::string name = body.substr(0, equals);
    const Option* option = find(name);
    if (!option) {
      // Tested only after find() failed, so a defined option with one of these names would win.
      if (name == "h" || name == "help" || name == "?")
        return {Outcome::Help, "", "", {}, result.secrets};
      // Names only the part before "=", so a value given to a mistyped -key or -password is not
      // shown.
      return {Outcome::Rejected, "unknown option: -" + name, "", {}, result.secrets};
    }
    std::string fault;
    std::string advice;
    // A switch leaves this null: in "-key abc -reset word" the word follows -reset, and is not
    // taken for a part of the key.
    last = nullptr;
    if (equals != std::string::npos) {
      // Offset of the value's first character within the argument. For --key=abc: 9 - 7 for the
      // dashes, plus 3 for the name, plus 1 for "=", makes 6, where "abc" begins.
      if (option->secret) result.secrets.push_back({i, arg.size() - body.size() + equals + 1});
      fault = set(*option, body.substr(equals + 1), &advice);
      // Reached for a switch too, as in -reset=false, which is the way to turn one off; a bare
      // switch can only set true.
      last = option;
    } else if (auto* flag = std::get_if<bool*>(&option->target)) {
      **flag = true;
    } else if (i + 1 < args.size()) {
      // The whole next argument is the secret, hence offset 0. It is taken as the value even when
      // it starts with "-", which lets -port -5 be read as a number. The index is recorded before
      // ++i moves on.
      if (option->secret) result.secrets.push_back({i + 1, 0});
      fault = set(*option, args[++i], &advice);
      last = option;
    } else {
      fault = "option needs a value: -" + name;
    }
    if (!fault.empty()) return {Outcome::Rejected, fault, advice, {}, result.secrets};
  }
  return result;
}

std::string OptionParser::Usage() const {
  std::string out = "Usage: " + program_ + " [options]\n";
  for (const Option& o : options_) {
    out += "  -" + o.name;
    if (!o.placeholder.empty()) out += " " + o.placeholder;
    out += "\n        " + o.help;
    if (!o.defaultText.empty()) {
      // Only text defaults get quotes; a number or a switch prints bare, as in (default 8081) or
      // (default true).
      bool text = std::holds_alternative<std::string*>(o.target);
      out += " (default " + (text ? quoted(o.defaultText) : o.defaultText) + ")";
    }
    out += "\n";
  }
  return out;
}

}  // namespace app

namespace app {

// The parser keeps pointers into `into`, so that object must outlive every Parse(). Usage() lists
// the options in the order defined here.
void defineOptions(OptionParser& parser, Options& into) {
  parser.DefineText("key", &into.key, "KEY", "your boothline key (saved for next time)",
                    OptionParser::Shown::Never);
  parser.DefineText("site", &into.site, "URL", "boothline address (for testing)");
  parser.DefineInteger(
      "port", &into.port, "N",
      "VirtualDJ Network Control port (found by itself on 80 or 8080; saved for next time)");
  parser.DefineText("password", &into.password, "PW",
                    "VirtualDJ Network Control password, if you set one (saved for next time)",
                    OptionParser::Shown::Never);
  parser.DefineText("history", &into.history, "FOLDER",
                    "VirtualDJ History folder (or VirtualDJ's own folder holding it), if it's "
                    "somewhere unusual");
  parser.DefineSwitch("reset", &into.reset,
                      "ask for a new key and replace the saved one once it is accepted");
  parser.DefineSwitch("forget-port", &into.forgetPort,
                      "forget the saved -port and look on 80 and 8080 again");
  parser.DefineSwitch("forget-password", &into.forgetPassword, "forget the saved -password");
}

// A given port is the only candidate, with no fallback to the usual two.
std::vector<int64_t> networkControlPorts(const std::optional<int64_t>& port) {
  if (port) return {*port};
  return {8080, 80};
}

std::string unusedWordsMessage(const OptionParser::Unused& unused) {
  const std::size_t count = unused.words.size();
  // Comes first because the branches below print the words. With -password my pass word, the
  // password is "my" and the message speaks of the last 2 words without showing them.
  if (!unused.afterSecret.empty()) {
    const std::string what =
        count == 1 ? "the last word" : "the last " + std::to_string(count) + " words";
    return "I didn't use " + what + " of the command line. They follow your -" +
           unused.afterSecret +
           " and may be part of it, so I don't show them. Put a value with spaces in quotes, as -" +
           unused.afterSecret + " \"words with spaces\".";
  }
  std::string words;
  bool quote = false;
  for (const std::string& word : unused.words) {
    if (!words.empty()) words += ' ';
    words += quoted(text::printable(word));
    quote = quote || word.find('"') != std::string::npos;
  }
  std::string line = "I didn't use " + words + " at the end of the command line. ";
  // A quote inside a word points to the backslash mistake, so this advice goes before the one
  // about "--".
  if (quote) {
    return line +
           "A backslash just before a closing quote keeps the quote open: leave that backslash "
           "out, as -history \"D:\\VirtualDJ\\History\".";
  }
  if (unused.afterDashes) return line + "Nothing after -- is read.";
  return line +
         "Each option starts with -, as in -port 8081, and a value with spaces goes in quotes.";
}

bool sendablePassword(std::string_view password) {
  // The length 3 is given because the set contains a NUL: built from the bare literal, the view
  // would end before it and a NUL in the password would pass. An empty password passes.
  return password.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace app
