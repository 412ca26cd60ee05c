// The up-next half of NetworkWatcher: which tracks come next, and when that list is due.

#include <chrono>
#include <utility>

#include "network/answers.h"
#include "network/network_watcher.h"
#include "network/same_list.h"

namespace network {

namespace {

constexpr std::chrono::seconds kAutomixWait{10};
constexpr std::chrono::seconds kDeckWait{60};
constexpr std::chrono::seconds kResendAfter{300};
constexpr int kAutomixPositions = 5;

}  // namespace

history::TrackList NetworkWatcher::readAutomix() {
  platform::Result<std::string> automix = query("automix");
  if (automix.error || !yes(automix.value)) return std::nullopt;

  std::vector<history::Track> list;
  for (int position = 1; position <= kAutomixPositions; ++position) {
    const std::string suffix = position == 1 ? "" : " " + std::to_string(position);
    // A failed query leaves its answer empty, which ends the list or leaves out the artist.
    std::string title = unquote(query("get_automix_song 'title'" + suffix).value);
    if (title.empty()) break;
    std::string artist = unquote(query("get_automix_song 'artist'" + suffix).value);
    list.push_back(history::Track{std::move(title), std::move(artist), text::Time{}});
  }
  if (list.empty()) return std::nullopt;
  return list;
}

void NetworkWatcher::upNextStep(const std::vector<deckState>& decks, const deckState* onAir) {
  history::TrackList automix = readAutomix();
  if (automix && !automix->empty()) {
    updateUpNext(automix, kAutomixWait);
    return;
  }

  // A silent, loaded deck holding a track that is neither on air, nor waiting to be
  // confirmed, nor one of the tracks reported lately (such as the one that just ended).
  for (const deckState& d : decks) {
    if (d.audible || d.track.Title.empty()) continue;
    if (onAir != nullptr && d.track.same(onAir->track)) continue;
    if (d.track.same(candidate)) continue;
    bool played = false;
    for (const history::Track& r : recent) played = played || d.track.same(r);
    if (played) continue;
    updateUpNext(std::vector<history::Track>{{d.track.Title, d.track.Artist, text::Time{}}},
                 kDeckWait);
    return;
  }
  updateUpNext(std::nullopt, kAutomixWait);
}

void NetworkWatcher::updateUpNext(const history::TrackList& list, text::Duration wait) {
  const text::Time now = clock_.Steady();
  if (!sameList(list, nextSeen)) {
    nextSeen = list;
    nextSeenSince = now;
    return;
  }
  if (now - nextSeenSince < wait) return;
  if (!sameList(nextSeen, nextConfirmed)) {
    nextConfirmed = nextSeen;
    nextReady = true;
    return;
  }
  if (!nextConfirmed || nextConfirmed->empty()) return;
  if (now - nextTaken < kResendAfter) return;
  nextReady = true;
}

history::TrackList NetworkWatcher::TakeUpNext() {
  if (!nextReady) return std::nullopt;
  nextReady = false;
  nextTaken = clock_.Steady();
  if (!nextConfirmed) return std::vector<history::Track>{};
  return nextConfirmed;
}

}  // namespace network
