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
  NetworkWatcher(int64_t port, std::string password, platform::Env& env);
  NetworkWatcher(const NetworkWatcher&) = delete;
  NetworkWatcher& operator=(const NetworkWatcher&) = delete;

  // Sends one script and returns its trimmed answer, or an empty answer and the error: the
  // HTTP client's when no reply came, "VirtualDJ said <status>" for any status but 200, and
  // an error with nothing sent for a port outside 1 to 65535. Never retries.
  platform::Result<std::string> query(const std::string& script);

  // True exactly when "get_clock" is answered with status 200.
  bool Available();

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

  const int64_t port_;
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
