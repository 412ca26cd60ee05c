#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/failure_notice.h"
#include "core/port_answer.h"
#include "core/source.h"
#include "text/time.h"

namespace core {

// How long Network Control stays silent, after it answered, before the loop says why it reads
// the history.
inline constexpr std::chrono::seconds kSilenceBeforeTelling{60};

// What the console says about the reading of VirtualDJ and the posts, and when: each call gives
// the line to say now, or an empty one when there is nothing to say. Times are steady readings.
// `ports` are the ports where Network Control may listen with what each gave to the tick's
// "get_clock"; `live` tells whether the tick reads live.
class Narrator {
 public:
  // `passwordGiven`: the run gives Network Control a password.
  explicit Narrator(bool passwordGiven = false) : passwordGiven_(passwordGiven) {}

  // That Network Control wants a password (a port answered 401: none was given, or it refused
  // the one given), once each time this starts, after a tick's "get_clock": live reading starts
  // it anew. The history is read meanwhile.
  std::string PasswordLine(const std::vector<PortReport>& ports, bool live);

  // Why the history is read while Network Control does not answer, after a tick's "get_clock",
  // and what the DJ loses by it: once while it never answered (calmly, as for a VirtualDJ
  // without Network Control, unless another program answers); once it has answered (or asked
  // for a password), again only after kSilenceBeforeTelling of silence, so that a Network
  // Control gone for a few seconds says nothing. A port where another program answers is told
  // at once the first time it answers so, with the way out.
  std::string SilenceLine(const std::vector<PortReport>& ports, bool live, text::Time now);

  // Whether Network Control has answered, if only with 401: VirtualDJ is there.
  bool answered() const { return !lastAnswer_.isZero(); }

  // That live reading begins, or goes on through another port than the one last named.
  std::string LiveLine(int64_t port);

  // Whether history reading begins with the next HistoryLines: only then do they need to know
  // whether VirtualDJ's history is turned off.
  bool HistoryBegins() const { return source_ != Source::History; }

  // That history reading begins, from `folder`, and when VirtualDJ's history is turned off in its
  // settings (`historyOff`), how to turn it on; none while history reading goes on.
  std::vector<std::string> HistoryLines(const std::string& folder, bool historyOff);

  // A post failed with the error `message`: told at the first failure, again when the message
  // reads otherwise, and otherwise at most every kFailureRepeat.
  std::string PostFailedLine(const std::string& message, text::Time now);

  // A post went through: that sending works again, after failures that were told.
  std::string PostSentLine();

 private:
  // What each port gave, said as why the history is read.
  std::string whySilent(const std::vector<PortReport>& ports) const;

  bool passwordGiven_;
  bool passwordSaid_ = false;  // that Network Control wants a password, since it last let us in
  text::Time lastAnswer_;      // its last answer; the zero time: never
  bool silenceSaid_ = false;   // why the history is read, since it last answered
  std::vector<int64_t> othersSaid_;  // ports told as served by another program
  std::optional<Source> source_;
  int64_t livePort_ = 0;   // the port named by the last live-reading line
  FailureNotice failing_;  // that posts fail
};

}  // namespace core
