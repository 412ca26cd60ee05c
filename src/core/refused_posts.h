#pragma once

#include <cstddef>
#include <string>

namespace core {

// What one post carries: the oldest `tracks` of the unsent tracks, and the pending up-next list
// or not.
struct PostShape {
  std::size_t tracks = 0;
  bool upNext = false;
};

// What the outbox does after a failed post.
enum class AfterFailure {
  Retry,       // the same post goes again after the wait
  OneByOne,    // from now on the tracks go one per post, without the up-next list
  DropTrack,   // the post's one track is left out, and the rest go on
  DropUpNext,  // the pending up-next list is left out
};

// Posts that the service refuses for what they carry (it answered 400, 413 or 422) would fail
// every time they go out as they are, and every track read meanwhile would join them: one title
// that the service will not take would keep the DJ's page empty all night. So once the very
// same body has been refused so twice, its tracks go one per post, without the up-next list,
// until no track is left; a track or an up-next list refused alone twice is left out. Any other
// failure (the service away, a time-out, a 503) is tried again as it is, and a post that goes
// through forgets the refusals.
class RefusedPosts {
 public:
  // What the next post carries when `unsent` tracks wait, with an up-next list pending or not.
  PostShape Next(std::size_t unsent, bool upNext) const;

  // A post of `body`, carrying `shape` of `unsent` waiting tracks, failed; `refusedContent` when
  // the service refused what it carried.
  AfterFailure Failed(const std::string& body, PostShape shape, std::size_t unsent,
                      bool refusedContent);

  // A post went through; `unsentLeft` tracks still wait.
  void Sent(std::size_t unsentLeft);

 private:
  bool oneByOne_ = false;
  std::string refusedBody_;  // the body last refused for what it carried
  int refusals_ = 0;         // of that body
};

}  // namespace core
