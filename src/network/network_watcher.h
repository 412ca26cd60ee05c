#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/port_answer.h"
#include "music/track.h"
#include "network/deck.h"
#include "network/up_next.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/http_client.h"
#include "text/time.h"

namespace network {

// The error of a poll whose answers are not Network Control's: another program on the port (of
// the kind platform::ErrorKind::OtherProgram).
extern const platform::Error errOtherProgram;

// The live reader: VirtualDJ's Network Control on 127.0.0.1, read once per tick by the
// poll-and-send loop. It decides which deck is on air, reports a track once it has stood on
// air for 20 seconds, and works out the tracks coming up next. One watcher lives for the whole
// run and is never reset; only the loop's thread calls it. The network and the time come from
// the Env given at creation, which must outlive the watcher.
class NetworkWatcher {
 public:
  using PortAnswer = core::PortAnswer;
  struct PortState {
    int64_t port = 0;
    PortAnswer answer = PortAnswer::Unasked;
    // Steady reading when the port began to rest after it let a query time out; zero: it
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

  // `ports`, where Network Control may listen (80 unless the DJ changed it, and 8080 in many
  // set-ups), holds at least one port.
  NetworkWatcher(std::vector<int64_t> ports, std::string password, platform::Env& env);
  NetworkWatcher(const NetworkWatcher&) = delete;
  NetworkWatcher& operator=(const NetworkWatcher&) = delete;

  // Sends one script to port() and returns its trimmed answer, or an empty answer and the
  // error: the HTTP client's when no reply came, "VirtualDJ said <status>" for any status but
  // 200 (a redirect too: none is followed), and an error with nothing sent for a port outside
  // 1 to 65535. Never retries. The password goes with it only to a port that takes it (see
  // PortState::takesPassword).
  platform::Result<std::string> query(const std::string& script);

  // True when a port answers "get_clock" with status 200 and what may be a clock (readsAsClock),
  // unless its answers to the decks showed another program (see PortState::otherProgramAt);
  // that port is port() from then on.
  // "get_clock" goes without the password; a port that answers it with 401 is asked again
  // with the password, given one. port() is asked first, and is the only one asked when it
  // answers. The others are asked in their order until one answers. A port that let a query
  // time out rests a minute, whatever answers elsewhere: a hung port costs a tick its time-out
  // at most once a minute. Only the port that read as Network Control just before is asked
  // again at once after its first time-out, as VirtualDJ may be busy for a moment.
  bool Available();
  // Available without asking port(): after Poll found another program there, whether another
  // port answers within the same tick.
  bool AvailableElsewhere();

  // The port the queries go to: the one that answered "get_clock" last (with a clock or with
  // 401), the first port until one has.
  int64_t port() const { return ports_[current_].port; }
  // The ports and what each gave when last asked, in the order given.
  const std::vector<PortState>& ports() const { return ports_; }
  // The ports and their last answers, in the order given.
  std::vector<core::PortReport> reports() const;

  // Reads deck n: "loaded", then, only when loaded, "is_audible" and the title and artist.
  // The error is that of "loaded"; the other queries read a failure as an empty answer. A
  // "loaded" answer that is not Network Control's (readsAsNetworkControl) shows another
  // program on the port: the error is errOtherProgram, and the port is taken for that program
  // (PortState::otherProgramAt) and never gets the password again.
  platform::Result<deckState> readDeck(int n);

  // One poll: sandbox, decks 1 to 4, the up-next step, then the on-air update. Returns the
  // newly confirmed on-air track (carrying the time it was first seen) or an absent list. A
  // failed "sandbox" or deck 1 or 2 "loaded" query is returned as the error and changes
  // nothing; a "sandbox" answer that is not Network Control's is errOtherProgram, as in
  // readDeck.
  platform::Result<music::TrackList> Poll();

  // Hears of a play that the history handed on: newer than the last track reported, it takes
  // that place (named without the remix history reading joined to its title, as the decks
  // name it), so that it is not reported while it goes on playing and the track before it is
  // a new play when it comes on air again.
  void PlayedElsewhere(const music::Track& played);

  // Automix's list of songs to come, positions 1 to 5, ending at the first empty title;
  // absent when automix is off or names no song.
  music::TrackList readAutomix();

  // The due up-next list, once (see UpNext::Take).
  music::TrackList TakeUpNext() { return upNext_.Take(); }

  // What the watcher holds, for a look from outside.
  // The status of the reply to the last query, 0 when none came: the loop tells a refused
  // password (401) from a Network Control that is simply not there.
  int lastStatus() const { return lastStatus_; }
  // The track Poll returned last, with its PlayedAt (or the play heard of through
  // PlayedElsewhere).
  const music::Track& lastSent() const { return lastSent_; }
  // The tracks Poll returned (and plays heard of), oldest first, at most 10.
  const std::vector<music::Track>& recent() const { return recent_; }
  // The on-air track waiting for confirmation; empty when none. PlayedAt unset.
  const music::Track& unconfirmed() const { return unconfirmed_; }
  // The HTTP client, made by the first query; null before.
  const platform::HttpClient* client() const { return client_.get(); }

 private:
  // The up-next step of a poll, given the poll's decks and its on-air deck (or null).
  void upNextStep(const std::vector<deckState>& decks, const deckState* onAir);
  // Takes a reported track into lastSent_ and recent_.
  void remember(music::Track played);
  // Sends one script to port n (see query).
  platform::Result<std::string> ask(std::size_t n, const std::string& script);
  // Whether the port rests after it let a query time out.
  bool resting(const PortState& p) const;
  // Asks port n for "get_clock" and notes its answer; true when it may be Network Control.
  bool askClock(std::size_t n);
  // Notes that port n let a query time out, or not.
  void noteHang(std::size_t n, const platform::Error& error, bool wasNetworkControl);
  // Takes port() for another program, after an answer to the decks that Network Control does
  // not give; returns errOtherProgram.
  platform::Error otherProgram();
  // The port never gets the password again, if it had it.
  static void barPassword(PortState& p);

  std::vector<PortState> ports_;
  std::size_t current_ = 0;     // index of port()
  const std::string password_;  // empty for none; sent exactly as given
  platform::Env& env_;
  platform::Clock& clock_;
  std::unique_ptr<platform::HttpClient> client_;  // made by the first query
  int lastStatus_ = 0;
  int lastDeck_ = 0;              // deck chosen as on air by the last poll; 0 for none
  music::Track unconfirmed_;      // on-air track waiting for confirmation; PlayedAt unset
  text::Time unconfirmedSince_;   // when it was taken
  text::Time unconfirmedSteady_;  // the steady reading then, for the wait
  music::Track lastSent_;
  std::vector<music::Track> recent_;
  UpNext upNext_;
};

}  // namespace network
