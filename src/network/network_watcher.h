#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "music/track.h"
#include "network/deck.h"
#include "network/up_next.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/http_client.h"
#include "text/time.h"

namespace network {

// The live reader: VirtualDJ's Network Control on 127.0.0.1, read once per tick by the
// poll-and-send loop. It decides which deck is on air, reports a track once it has stood on
// air for 20 seconds, and works out the tracks coming up next. One watcher lives for the whole
// run and is never reset; only the loop's thread calls it. The network and the time come from
// the Env given at creation, which must outlive the watcher.
class NetworkWatcher {
 public:
  // What a port gave to "get_clock" when it was last asked.
  enum class PortAnswer {
    Unasked,
    Silent,    // no reply: nothing listens, or nothing came in time
    Other,     // a reply that is no clock: another program serves this port
    Password,  // 401: Network Control wants a password, or refused the one given
    Clock,     // Network Control
  };
  struct PortState {
    int64_t port = 0;
    PortAnswer answer = PortAnswer::Unasked;
    text::Time hungAt;  // steady reading when it last let "get_clock" time out; zero: it did not
  };

  // `ports`, where Network Control may listen (80 unless the DJ changed it, and 8080 in many
  // set-ups), holds at least one port.
  NetworkWatcher(std::vector<int64_t> ports, std::string password, platform::Env& env);
  NetworkWatcher(const NetworkWatcher&) = delete;
  NetworkWatcher& operator=(const NetworkWatcher&) = delete;

  // Sends one script to port() and returns its trimmed answer, or an empty answer and the
  // error: the HTTP client's when no reply came, "VirtualDJ said <status>" for any status but
  // 200, and an error with nothing sent for a port outside 1 to 65535. Never retries.
  platform::Result<std::string> query(const std::string& script);

  // True when a port answers "get_clock" with status 200 and a clock; that port is port() from
  // then on. port() is asked first, and is the only one asked when it answers. The others are
  // asked in their order until one answers, except that a port which let its last "get_clock"
  // time out is asked again only after a minute: a tick never waits for more than two time-outs,
  // and seldom for more than one.
  bool Available();

  // The port the queries go to: the one that answered "get_clock" last (with a clock or with
  // 401), the first port until one has.
  int64_t port() const { return ports_[current_].port; }
  // The ports and what each gave when last asked, in the order given.
  const std::vector<PortState>& ports() const { return ports_; }

  // Reads deck n: "loaded", then, only when loaded, "is_audible" and the title and artist.
  // The error is that of "loaded"; the other queries read a failure as an empty answer.
  platform::Result<deckState> readDeck(int n);

  // One poll: sandbox, decks 1 to 4, the up-next step, then the on-air update. Returns the
  // newly confirmed on-air track (carrying the time it was first seen) or an absent list. A
  // failed "sandbox" or deck 1 or 2 "loaded" query is returned as the error and changes
  // nothing.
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
  // Sends one script to one port (see query).
  platform::Result<std::string> ask(int64_t port, const std::string& script);
  // Asks port n for "get_clock" and notes its answer; true when it is a clock.
  bool askClock(std::size_t n);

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
