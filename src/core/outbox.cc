/*
 * Keeps the tracks and the newest up-next list until a post has carried them, and words what the
 * console says about the outcome. The caller asks Due, builds a post with Next, and hands that
 * same post to Sent or Failed. Next removes nothing, and both outcomes act on the front of the
 * queue, so the queue and the list must not change in between. `retry_` decides when to send,
 * `refused_` how much one post carries.
 */
#include "core/outbox.h"

#include <cstddef>
#include <iterator>
#include <utility>

#include "text/printable.h"

namespace core {

namespace {

// "Title · Artist", or the title alone, as a console line shows it.
std::string trackName(const music::Track& track) {
  return text::printable(track.Artist.empty() ? track.Title
                                              : track.Title + " \xC2\xB7 " + track.Artist);
}

}  // namespace

Outbox::Outbox(RetryWait::Draw draw) : retry_(std::move(draw)) {}

// Restored tracks go ahead of those already waiting, which keeps the oldest first. Over the limit,
// the surplus is cut from the front, so the newest survive.
void Outbox::Restore(std::vector<music::Track> unsent) {
  unsent_.insert(unsent_.begin(), std::make_move_iterator(unsent.begin()),
                 std::make_move_iterator(unsent.end()));
  if (unsent_.size() > kMaxUnsent) unsent_.erase(unsent_.begin(), unsent_.end() - kMaxUnsent);
}

void Outbox::Add(music::Track track) {
  unsent_.push_back(std::move(track));
  if (unsent_.size() > kMaxUnsent) unsent_.erase(unsent_.begin());
}

// No list leaves the waiting one alone, while an empty list replaces it and is sent.
void Outbox::ReplaceUpNext(music::TrackList upNext) {
  if (upNext) upNext_ = std::move(upNext);
}

bool Outbox::Due(text::Time now) const {
  return (!unsent_.empty() || upNext_) && retry_.Ready(now);
}

Post Outbox::Next(const text::TimeZone& zone) const {
  const PostShape shape = refused_.Next(unsent_.size(), upNext_.has_value());
  const auto carried = unsent_.begin() + static_cast<std::ptrdiff_t>(shape.tracks);
  return {shape, payload(std::vector<music::Track>(unsent_.begin(), carried),
                         shape.upNext ? upNext_ : music::TrackList(), zone)};
}

// The lines are made before the erase, which destroys the tracks they name. An empty up-next list
// is sent without a line.
std::vector<std::string> Outbox::Sent(const Post& post) {
  retry_.Succeeded();
  std::vector<std::string> lines;
  const auto carried = unsent_.begin() + static_cast<std::ptrdiff_t>(post.shape.tracks);
  for (auto track = unsent_.begin(); track != carried; ++track) {
    lines.push_back("Now playing: " + trackName(*track));
  }
  if (post.shape.upNext && !upNext_->empty()) {
    lines.push_back("Up next: " + text::printable(upNext_->front().Title));
  }
  unsent_.erase(unsent_.begin(), carried);
  if (post.shape.upNext) upNext_.reset();
  refused_.Sent(unsent_.size());
  return lines;
}

// The wait is set for every failure, even when something is dropped. Retry and OneByOne keep
// everything queued and return an empty LeftOut.
LeftOut Outbox::Failed(const Post& post, const PostFailure& failure, text::Time now) {
  retry_.Failed(now, failure.retryAfter);
  switch (refused_.Failed(post.body, post.shape, unsent_.size(), failure.refusedContent)) {
    case AfterFailure::DropTrack: {
      // Copied first, because the erase destroys the track.
      const std::string name = trackName(unsent_.front());
      unsent_.erase(unsent_.begin());
      return {"Couldn't send \xE2\x80\x9C" + name + "\xE2\x80\x9D (" +
                  text::printable(failure.cause) + "), so it's left out. The other tracks go on.",
              true};
    }
    case AfterFailure::DropUpNext:
      upNext_.reset();
      return {"Couldn't send what's up next (" + text::printable(failure.cause) +
              "), so it's left out. The tracks go on."};
    case AfterFailure::Retry:
    case AfterFailure::OneByOne: break;
  }
  return {};
}

// Without tracks or a list the body is {"tracks":null}. The "upNext" key is written only when
// there is a list, even an empty one.
std::string payload(const std::vector<music::Track>& tracks, const music::TrackList& upNext,
                    const text::TimeZone& zone) {
  std::string body = "{\"tracks\":";
  bool ok = true;
  if (tracks.empty()) {
    body += "null";  // "tracks" is never an empty array
  } else {
    ok = music::appendTrackArrayJson(body, tracks, zone);
  }
  if (upNext) {
    body += ",\"upNext\":";
    ok = ok && music::appendTrackListJson(body, upNext, zone);
  }
  body += '}';
  // If either part can't be written, the whole body is empty, never half a JSON object.
  return ok ? body : std::string();
}

}  // namespace core
