#include "core/narrator.h"

#include <algorithm>
#include <cstddef>

#include "text/printable.h"

namespace core {
namespace {

// "port 8080", "port 8080 or 80", "ports 8080 and 80": the ports joined by the word given.
std::string portNames(const std::vector<int64_t>& ports, const std::string& joiner) {
  std::string names = ports.size() > 1 && joiner == "and" ? "ports " : "port ";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (i > 0) names += i + 1 == ports.size() ? " " + joiner + " " : ", ";
    names += std::to_string(ports[i]);
  }
  return names;
}

}  // namespace

std::string Narrator::PasswordLine(const std::vector<PortReport>& ports, bool live) {
  if (live) passwordSaid_ = false;
  // Any other failure (not running, hanging) tells nothing about the password.
  if (live || passwordSaid_ || portsThatSaid(ports, PortAnswer::Password).empty()) return "";
  passwordSaid_ = true;
  if (!passwordGiven_) {
    return "VirtualDJ's Network Control wants a password. Start me with -password and the "
           "password set in the plug-in.";
  }
  return "VirtualDJ's Network Control refused the password. Start me with -password and the "
         "password set in the plug-in.";
}

std::string Narrator::SilenceLine(const std::vector<PortReport>& ports, bool live, text::Time now) {
  // A 401 comes from a Network Control that is there, and the password line tells why it is not
  // read.
  if (live || !portsThatSaid(ports, PortAnswer::Password).empty()) {
    lastAnswer_ = now;
    silenceSaid_ = false;
    return "";
  }
  // Another program on a port is told at once, the first time it answers there.
  bool otherUnsaid = false;
  for (int64_t port : portsThatSaid(ports, PortAnswer::Other)) {
    if (std::find(othersSaid_.begin(), othersSaid_.end(), port) != othersSaid_.end()) continue;
    othersSaid_.push_back(port);
    otherUnsaid = true;
  }
  if (!otherUnsaid && (silenceSaid_ || now - lastAnswer_ < kSilenceBeforeTelling)) return "";
  silenceSaid_ = true;
  return whySilent(ports);
}

std::string Narrator::whySilent(const std::vector<PortReport>& ports) const {
  const std::string loss =
      "tracks show up once VirtualDJ writes them down, and what comes next isn't shown.";
  const std::vector<int64_t> silent = portsThatSaid(ports, PortAnswer::Silent);
  const std::vector<int64_t> other = portsThatSaid(ports, PortAnswer::Other);
  if (other.empty() && !answered()) {
    // Most DJs have no Network Control (it needs a Pro licence): for them this is how it works.
    return "Reading VirtualDJ's history: tracks show up about a minute after they start, and "
           "your page shows no \"Up next\". For live reading, see \"Switching on Network "
           "Control in VirtualDJ\" in the README.";
  }
  if (other.empty()) {
    return "VirtualDJ's Network Control doesn't answer on " + portNames(silent, "or") +
           ", so I'm reading its history: " + loss;
  }
  std::string line =
      "What answers on " + portNames(other, "and") + " isn't VirtualDJ's Network Control";
  if (!silent.empty()) line += ", and nothing answers on " + portNames(silent, "or");
  return line + ", so I'm reading VirtualDJ's history: " + loss +
         " Without Network Control, nothing needs doing. With it, give it a port of its own and "
         "start me with -port and that port.";
}

std::string Narrator::LiveLine(int64_t port) {
  if (source_ == Source::Live && livePort_ == port) return "";
  source_ = Source::Live;
  livePort_ = port;
  return "Reading VirtualDJ live (Network Control on port " + std::to_string(port) +
         "). Tracks show up about 20 seconds after they go on air.";
}

std::vector<std::string> Narrator::HistoryLines(const std::string& folder, bool historyOff) {
  if (!HistoryBegins()) return {};
  source_ = Source::History;
  std::vector<std::string> lines = {"Reading VirtualDJ's history in " + text::printable(folder)};
  if (historyOff) {
    lines.push_back(
        "VirtualDJ's history is turned off. In VirtualDJ: Settings \xE2\x86\x92 Options, search "
        "writeHistory, set it to Yes.");
  }
  return lines;
}

std::string Narrator::PostFailedLine(const std::string& message, text::Time now) {
  return failing_.Tell("Couldn't send (" + text::printable(message) + "). Will try again.", now);
}

std::string Narrator::PostSentLine() { return failing_.End() ? "Sending works again." : ""; }

}  // namespace core
