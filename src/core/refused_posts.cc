#include "core/refused_posts.h"

namespace core {

// How often the same body is refused for what it carries before the outbox stops sending it so.
constexpr int kRefusalsOfOneBody = 2;

PostShape RefusedPosts::Next(std::size_t unsent, bool upNext) const {
  if (oneByOne_ && unsent > 0) return {1, false};
  return {unsent, upNext};
}

AfterFailure RefusedPosts::Failed(const std::string& body, PostShape shape, std::size_t unsent,
                                  bool refusedContent) {
  if (!refusedContent) return AfterFailure::Retry;
  if (body == refusedBody_) {
    ++refusals_;
  } else {
    refusedBody_ = body;
    refusals_ = 1;
  }
  if (refusals_ < kRefusalsOfOneBody) return AfterFailure::Retry;
  refusedBody_.clear();
  refusals_ = 0;
  if (shape.tracks + (shape.upNext ? 1 : 0) > 1) {
    oneByOne_ = true;
    return AfterFailure::OneByOne;
  }
  if (shape.tracks == 1) {
    if (unsent <= 1) oneByOne_ = false;  // nothing is left to go one by one
    return AfterFailure::DropTrack;
  }
  return shape.upNext ? AfterFailure::DropUpNext : AfterFailure::Retry;
}

void RefusedPosts::Sent(std::size_t unsentLeft) {
  refusedBody_.clear();
  refusals_ = 0;
  if (unsentLeft == 0) oneByOne_ = false;
}

}  // namespace core
