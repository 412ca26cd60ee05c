#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/refused_posts.h"
#include "core/retry_wait.h"
#include "music/track.h"
#include "text/time.h"
#include "text/time_zone.h"

namespace core {

// The most tracks kept while the service cannot be reached; the oldest go first.
inline constexpr std::size_t kMaxUnsent = 50;

// One post: what it carries of the outbox, and its body.
struct Post {
  PostShape shape;
  std::string body;
};

// Why a post failed, as far as the outbox acts on it.
struct PostFailure {
  bool refusedContent = false;  // the service refused what the post carried (400, 413, 422)
  std::optional<text::Duration> retryAfter;  // the wait the service asked for, if any
  std::string cause;                         // what went wrong, as the console says it
};

// What a failed post left out of the outbox: what the service refused alone for what it is.
struct LeftOut {
  std::string line;    // the line that tells it; empty when nothing is left out
  bool track = false;  // a track left the unsent ones (else the up-next list, or nothing)
};

// What the service has not taken yet: the tracks handed on and not sent (the newest kMaxUnsent
// of them) and the up-next list that is pending. Everything pending goes in one post, once the
// wait after failed posts (RetryWait) is over; a track read meanwhile waits for that post. After
// the service refused what posts carried, what a post carries is RefusedPosts'. A post that goes
// through takes what it carried out of the outbox; a failed one leaves it, except what the
// service refused alone for what it is. Times are steady readings.
class Outbox {
 public:
  // `draw` varies the waits after failed posts (from the system's seed in a run, fixed in tests).
  explicit Outbox(RetryWait::Draw draw);

  // The tracks that an earlier run did not send, in the order they go out: they go before those
  // handed on since, and the newest kMaxUnsent of all stay.
  void Restore(std::vector<music::Track> unsent);
  // A play handed on joins the unsent tracks; the oldest goes when there are more than
  // kMaxUnsent.
  void Add(music::Track track);
  // A new up-next list replaces the pending one; no list leaves it as it is.
  void ReplaceUpNext(music::TrackList upNext);

  // Whether a post goes out at `now`: something is pending and no wait runs.
  bool Due(text::Time now) const;
  // What the next post carries, its body written with the play times in `zone`.
  Post Next(const text::TimeZone& zone) const;

  // Of the post that Next gave last, with no new up-next list since:
  // It went through: what it carried goes. Returns the lines that tell it, "Now playing:
  // …" per track and "Up next: …" for the first of a list that is not empty.
  std::vector<std::string> Sent(const Post& post);
  // It failed at `now`. Returns what the service refused alone and is left out, with the line
  // that tells it.
  LeftOut Failed(const Post& post, const PostFailure& failure, text::Time now);

  // The tracks not sent, in the order they go out.
  const std::vector<music::Track>& unsent() const { return unsent_; }

 private:
  std::vector<music::Track> unsent_;
  music::TrackList upNext_;  // pending
  RetryWait retry_;
  RefusedPosts refused_;  // what the next post carries after refusals of what posts carried
};

// The body of a post: {"tracks":[…] or null} and "upNext" when a list is pending. Empty when a
// track's time cannot be written.
std::string payload(const std::vector<music::Track>& tracks, const music::TrackList& upNext,
                    const text::TimeZone& zone);

}  // namespace core
