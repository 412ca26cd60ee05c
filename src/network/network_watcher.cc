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
// How long an up-next list must stand: automix's, and that of a silent loaded deck.
constexpr std::chrono::seconds kAutomixWait{10};
constexpr std::chrono::seconds kDeckWait{60};
constexpr int kAutomixPositions = 5;

}  // namespace

NetworkWatcher::NetworkWatcher(std::vector<int64_t> ports, std::string password, platform::Env& env)
    : password_(std::move(password)), env_(env), clock_(env.clock()), upNext_(clock_) {
  for (int64_t port : ports) {
    PortState p;
    p.port = port;
    ports_.push_back(p);
  }
}

platform::Result<deckState> NetworkWatcher::readDeck(int n) {
  const std::string prefix = "deck " + std::to_string(n) + " ";
  platform::Result<std::string> loaded = query(prefix + "loaded");
  if (!loaded.ok()) return loaded.error();
  if (!readsAsNetworkControl(loaded.value())) return otherProgram();

  deckState state;
  state.deck = n;
  if (!yes(loaded.value())) return state;
  // A failed query leaves its answer empty: not audible, no title, no artist.
  state.audible = yes(query(prefix + "is_audible").valueOr(""));
  state.track.Title = unquote(query(prefix + "get_loaded_song 'title'").valueOr(""));
  state.track.Artist = unquote(query(prefix + "get_loaded_song 'artist'").valueOr(""));
  return state;
}

platform::Result<music::TrackList> NetworkWatcher::Poll() {
  platform::Result<std::string> sandbox = query("sandbox");
  if (!sandbox.ok()) return sandbox.error();
  if (!readsAsNetworkControl(sandbox.value())) return otherProgram();
  ports_[current_].otherProgramAt = text::Time{};  // it answers as Network Control does
  if (yes(sandbox.value())) return music::TrackList();

  std::vector<deckState> decks;
  for (int n = 1; n <= 4; ++n) {
    platform::Result<deckState> reading = readDeck(n);
    if (!reading.ok()) {
      if (n <= 2 || reading.error().kind() == platform::ErrorKind::OtherProgram) {
        return reading.error();
      }
      break;  // decks 3 and 4 are optional: go on with those read so far
    }
    decks.push_back(std::move(reading.value()));
  }

  // The deck chosen last time keeps the air while it stays audible with a title; otherwise
  // the lowest-numbered such deck takes it.
  auto canBeOnAir = [](const deckState& d) { return d.audible && !d.track.Title.empty(); };
  const deckState* onAir = nullptr;
  for (const deckState& d : decks) {
    if (d.deck == lastDeck_ && canBeOnAir(d)) onAir = &d;
  }
  for (const deckState& d : decks) {
    if (onAir == nullptr && canBeOnAir(d)) onAir = &d;
  }

  upNextStep(decks, onAir);

  if (onAir == nullptr) {
    lastDeck_ = 0;
    return {};
  }
  lastDeck_ = onAir->deck;
  const music::Track& t = onAir->track;
  if (t.same(lastSent_)) {
    unconfirmed_ = music::Track{};
    return {};
  }
  if (!t.same(unconfirmed_)) {
    unconfirmed_ = music::Track{t.Title, t.Artist, text::Time{}};
    unconfirmedSince_ = clock_.Now();
    unconfirmedSteady_ = clock_.Steady();
    return {};
  }
  if (clock_.Steady() - unconfirmedSteady_ < kConfirmAfter) return {};

  music::Track reported{t.Title, t.Artist, unconfirmedSince_};
  unconfirmed_ = music::Track{};
  remember(reported);
  return music::TrackList(std::vector<music::Track>{std::move(reported)});
}

std::vector<core::PortReport> NetworkWatcher::reports() const {
  std::vector<core::PortReport> reports;
  for (const PortState& p : ports_) reports.push_back({p.port, p.answer});
  return reports;
}

void NetworkWatcher::PlayedElsewhere(const music::Track& played) {
  if (played.PlayedAt < lastSent_.PlayedAt) return;  // the history catching up on older plays
  const std::string& title = played.bareTitle.empty() ? played.Title : played.bareTitle;
  remember(music::Track{title, played.Artist, played.PlayedAt});
}

void NetworkWatcher::remember(music::Track played) {
  lastSent_ = played;
  recent_.push_back(std::move(played));
  if (recent_.size() > kRecentMax) recent_.erase(recent_.begin());
}

music::TrackList NetworkWatcher::readAutomix() {
  platform::Result<std::string> automix = query("automix");
  if (!automix.ok() || !yes(automix.value())) return std::nullopt;

  std::vector<music::Track> list;
  for (int position = 1; position <= kAutomixPositions; ++position) {
    const std::string suffix = position == 1 ? "" : " " + std::to_string(position);
    // A failed query leaves its answer empty, which ends the list or leaves out the artist.
    std::string title = unquote(query("get_automix_song 'title'" + suffix).valueOr(""));
    if (title.empty()) break;
    std::string artist = unquote(query("get_automix_song 'artist'" + suffix).valueOr(""));
    list.push_back(music::Track{std::move(title), std::move(artist), text::Time{}});
  }
  if (list.empty()) return std::nullopt;
  return list;
}

void NetworkWatcher::upNextStep(const std::vector<deckState>& decks, const deckState* onAir) {
  if (music::TrackList automix = readAutomix(); automix && !automix->empty()) {
    upNext_.Update(automix, kAutomixWait);
    return;
  }
  if (music::TrackList deck = deckUpNext(decks, onAir, unconfirmed_, recent_)) {
    upNext_.Update(deck, kDeckWait);
    return;
  }
  upNext_.Update(std::nullopt, kAutomixWait);
}

}  // namespace network
