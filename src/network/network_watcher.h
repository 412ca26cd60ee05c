#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/deck.h"
#include "core/on_air.h"
#include "core/port_answer.h"
#include "core/up_next.h"
#include "music/track.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/http_client.h"
#include "text/time.h"

namespace network {

using core::deckState;

// The Network Control address for a script: "http://127.0.0.1:PORT/query?script=ESCAPED".
std::string queryUrl(int64_t port, std::string_view script);

// The live reader: the client of VirtualDJ's Network Control on 127.0.0.1, read once per tick by
// the poll-and-send loop. It finds the port that answers, queries it, and reads the decks and
// automix into a snapshot; which track is on air and which come next is decided by the rules it
// hands the snapshot to (core::OnAir, core::UpNext). One watcher lives for the whole run and is
// never reset; only the loop's thread calls it. The network and the time come from the Env
// given at creation, which must outlive the watcher.
class NetworkWatcher {
 public:
  using PortAnswer = core::PortAnswer;

  // Each query's time limit, as VirtualDJ answers well within it.
  static constexpr std::chrono::milliseconds kQueryTimeout{1500};

  // `ports`, where Network Control may listen (80 unless the DJ changed it, and 8080 in many
  // set-ups), holds at least one port. `timeout` is each query's time limit.
  NetworkWatcher(std::vector<int64_t> ports, std::string password, platform::Env& env,
                 std::chrono::milliseconds timeout = kQueryTimeout);
  NetworkWatcher(const NetworkWatcher&) = delete;
  NetworkWatcher& operator=(const NetworkWatcher&) = delete;

  // True when a port answers "get_clock" with status 200 and what may be a clock (readsAsClock),
  // unless its answers to the decks showed another program within the last minute while its
  // clock reads the same; that port is port() from then on.
  // "get_clock" goes without the password; a port that answers it with 401 is queried again
  // with the password, given one. port() is queried first, and is the only one queried when it
  // answers. The others are queried in their order until one answers. A port that let
  // "get_clock" time out rests a minute, whatever answers elsewhere: a hung port costs a tick
  // its time-out at most once a minute. Only the port that read as Network Control just before is
  // queried again at once after its first time-out, as VirtualDJ may be busy for a moment.
  bool Available();

  // The port the queries go to: the one that answered "get_clock" last (with a clock or with
  // 401), the first port until one has.
  int64_t port() const { return ports_[current_].port; }
  // The ports and their last answers, in the order given.
  std::vector<core::PortReport> reports() const;

  // One poll, after Available: sandbox, decks 1 to 4 and automix make a snapshot, which the
  // up-next step and then on-air detection take. Returns the newly confirmed on-air track
  // (carrying the time it was first seen), or none. A failed "sandbox" or deck 1 or 2 "loaded"
  // query is returned as the error and changes nothing, as does a sandbox "yes", after which
  // nothing else is queried. A failed deck 3 leaves decks 3 and 4 out.
  // What answers "get_clock" may still be another program: an answer to "sandbox" or a deck's
  // "loaded" that is not Network Control's (readsAsNetworkControl) takes the port for that
  // program, which never gets the password again. The other ports are then queried within the
  // same call (as Available does, without port()), and the first that answers is polled in its
  // place, each port at most once. The error is of the kind platform::ErrorKind::OtherProgram
  // when no port polled read as Network Control.
  platform::Result<std::optional<music::Track>> Poll();

  // Hears of a play that the history handed on (core::OnAir::PlayedElsewhere).
  void PlayedElsewhere(const music::Track& played) { onAir_.PlayedElsewhere(played); }

  // The due up-next list, once (see core::UpNext::Take).
  music::TrackList TakeUpNext() { return upNext_.Take(env_.clock().Steady()); }

 private:
  struct PortState {
    int64_t port = 0;
    PortAnswer answer = PortAnswer::Unasked;
    // Steady reading when the port began to rest after it let "get_clock" time out; zero: it
    // does not rest.
    text::Time hungAt;
    // The password goes to this port: it answered 401 to a "get_clock" without one, and has
    // answered as Network Control does ever since.
    bool takesPassword = false;
    // It answered otherwise than Network Control does while it had the password: it never
    // gets the password again in this run.
    bool passwordBarred = false;
    // Its last answer to "get_clock" that may be a clock.
    std::string clock;
    // Steady reading when its answers to the decks showed another program; zero: they did not,
    // or it has answered as Network Control since. For a minute from then, the same clock
    // counts for nothing; a new one, or one after the port stopped answering, may be Network
    // Control again.
    text::Time otherProgramAt;
  };
  // A port's reply to one script: the HTTP status (0 when no reply came) and the answer.
  struct PortReply {
    int status = 0;
    platform::Result<std::string> answer;
  };

  // Sends one script to port() and returns its trimmed answer, or the error: the HTTP client's
  // when no reply came, "VirtualDJ said <status>" for any status but 200 (a redirect too: none
  // is followed), and an error with nothing sent for a port outside 1 to 65535. Never retries.
  // The password goes with it only to a port that takes it: one that answered 401 to a
  // "get_clock" without it, and has answered as Network Control does ever since.
  platform::Result<std::string> query(const std::string& script);
  // Sends one script to port n (see query).
  PortReply queryPort(std::size_t n, const std::string& script);
  // Available without querying port(): after a poll found another program there, whether
  // another port answers.
  bool availableElsewhere();
  // One poll of port() (see Poll).
  platform::Result<std::optional<music::Track>> pollPort();
  // Reads deck n: "loaded", then, only when loaded, "is_audible" and the title and artist.
  // The error is that of "loaded"; the other queries read a failure as an empty answer. A
  // "loaded" answer that is not Network Control's shows another program on the port.
  platform::Result<deckState> readDeck(int n);
  // Automix's list of songs to come, positions 1 to 5, ending at the first empty title;
  // absent when automix is off or names no song.
  music::TrackList readAutomix();
  // The poll's snapshot: "sandbox", then, unless it is on, the decks and automix.
  platform::Result<core::DeckSnapshot> readSnapshot();
  // Whether the port rests after it let "get_clock" time out.
  bool resting(const PortState& p) const;
  // Sends port n "get_clock" and notes its answer; true when it may be Network Control.
  bool queryClock(std::size_t n);
  // Notes that port n let "get_clock" time out, or not.
  void noteHang(std::size_t n, const platform::Error& error, bool wasNetworkControl);
  // Takes port() for another program, after an answer to the decks that Network Control does
  // not give; returns the error of the kind OtherProgram.
  platform::Error otherProgram();
  // The port never gets the password again, if it had it.
  static void barPassword(PortState& p);

  std::vector<PortState> ports_;
  std::size_t current_ = 0;     // index of port()
  const std::string password_;  // empty for none; sent exactly as given
  platform::Env& env_;
  const std::chrono::milliseconds timeout_;
  std::unique_ptr<platform::HttpClient> client_;  // made by the first query
  core::OnAir onAir_;
  core::UpNext upNext_;
};

}  // namespace network
