#include "network/network_watcher.h"

#include <chrono>
#include <utility>

#include "network/answers.h"

namespace network {

namespace {

// How long a track must stay the on-air choice before it is reported.
constexpr std::chrono::seconds kConfirmAfter{20};
// How many reported tracks are remembered, so that they are not taken for tracks to come.
constexpr std::size_t kRecentMax = 10;

}  // namespace

NetworkWatcher::NetworkWatcher(int64_t port, std::string password, platform::Env& env)
    : port(port), password(std::move(password)), env_(env), clock_(env.clock()) {}

platform::Result<deckState> NetworkWatcher::readDeck(int n) {
  const std::string prefix = "deck " + std::to_string(n) + " ";
  platform::Result<std::string> loaded = query(prefix + "loaded");
  if (loaded.error) return {deckState{}, loaded.error};

  deckState state;
  state.deck = n;
  if (!yes(loaded.value)) return {state, {}};
  // A failed query leaves its answer empty: not audible, no title, no artist.
  state.audible = yes(query(prefix + "is_audible").value);
  state.track.Title = unquote(query(prefix + "get_loaded_song 'title'").value);
  state.track.Artist = unquote(query(prefix + "get_loaded_song 'artist'").value);
  return {state, {}};
}

platform::Result<history::TrackList> NetworkWatcher::Poll() {
  platform::Result<std::string> sandbox = query("sandbox");
  if (sandbox.error) return {std::nullopt, sandbox.error};
  if (yes(sandbox.value)) return {};

  std::vector<deckState> decks;
  for (int n = 1; n <= 4; ++n) {
    platform::Result<deckState> reading = readDeck(n);
    if (reading.error) {
      if (n <= 2) return {std::nullopt, reading.error};
      break;  // decks 3 and 4 are optional: go on with those read so far
    }
    decks.push_back(std::move(reading.value));
  }

  // The deck chosen last time keeps the air while it stays audible with a title; otherwise
  // the lowest-numbered such deck takes it.
  auto onAirCandidate = [](const deckState& d) { return d.audible && !d.track.Title.empty(); };
  const deckState* onAir = nullptr;
  for (const deckState& d : decks) {
    if (d.deck == lastDeck && onAirCandidate(d)) onAir = &d;
  }
  for (const deckState& d : decks) {
    if (onAir == nullptr && onAirCandidate(d)) onAir = &d;
  }

  upNextStep(decks, onAir);

  if (onAir == nullptr) {
    lastDeck = 0;
    return {};
  }
  lastDeck = onAir->deck;
  const history::Track& t = onAir->track;
  if (t.same(lastSent)) {
    candidate = history::Track{};
    return {};
  }
  if (!t.same(candidate)) {
    candidate = history::Track{t.Title, t.Artist, text::Time{}};
    candidateSince = clock_.Now();
    candidateSteady = clock_.Steady();
    return {};
  }
  if (clock_.Steady() - candidateSteady < kConfirmAfter) return {};

  history::Track reported{t.Title, t.Artist, candidateSince};
  lastSent = reported;
  candidate = history::Track{};
  recent.push_back(reported);
  if (recent.size() > kRecentMax) recent.erase(recent.begin());
  return {std::vector<history::Track>{std::move(reported)}, {}};
}

void NetworkWatcher::PlayedElsewhere(const history::Track& played) {
  if (played.PlayedAt < lastSent.PlayedAt) return;  // the history catching up on older plays
  const std::string& title = played.bareTitle.empty() ? played.Title : played.bareTitle;
  lastSent = history::Track{title, played.Artist, played.PlayedAt};
  recent.push_back(lastSent);
  if (recent.size() > kRecentMax) recent.erase(recent.begin());
}

}  // namespace network
