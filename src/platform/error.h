#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "text/time.h"

namespace platform {

// What a caller may do about a failure. Callers decide on the kind, never on the message,
// which is for the console.
enum class ErrorKind {
  None,            // no error
  Failed,          // any failure not named below; the message says what went wrong
  Refused,         // the server refused the credentials it was sent (the service's 401 to its key)
  RefusedContent,  // the server refused what the request carried: sent again, it fails again
  Abandoned,       // the exchange was abandoned at the console interrupt; nothing counts as sent
  TimedOut,        // the exchange ran out of its time limit: no whole reply came in time
  OtherProgram,    // what answered is another program than the one asked for
};

// The program's one error type. An empty Error means success. A failure has a kind, a message
// that names the operation, its subject and the cause, and, when the other side said so, how
// long it asked the caller to wait before trying again (an HTTP 503's Retry-After).
class Error {
 public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::Failed)
      : state_(std::make_shared<const State>(State{std::move(message), kind, std::nullopt})) {}

  explicit operator bool() const { return state_ != nullptr; }
  ErrorKind kind() const { return state_ ? state_->kind : ErrorKind::None; }
  const std::string& message() const {
    static const std::string none;
    return state_ ? state_->message : none;
  }
  const std::optional<text::Duration>& retryAfter() const {
    static const std::optional<text::Duration> none;
    return state_ ? state_->retryAfter : none;
  }
  // This failure, asking to be tried again no sooner than `wait` from now (nothing: no wish).
  Error WithRetryAfter(std::optional<text::Duration> wait) const {
    Error copy;
    if (state_) copy.state_ = std::make_shared<const State>(State{message(), kind(), wait});
    return copy;
  }

 private:
  struct State {
    std::string message;
    ErrorKind kind;
    std::optional<text::Duration> retryAfter;
  };
  std::shared_ptr<const State> state_;
};

// What a call that gives a value returns: the value, or the error that kept it from coming,
// never both. Made from either one (a default one holds T's default value); value() is only for
// a Result that is ok(), and ends the program otherwise.
template <typename T>
class Result {
 public:
  Result() : content_(T{}) {}
  Result(T value) : content_(std::move(value)) {}  // NOLINT: implicit, like the value it holds
  Result(Error error) : content_(std::move(error)) {
    if (!std::get<Error>(content_)) std::abort();  // an empty Error is no failure
  }

  bool ok() const { return content_.index() == 0; }
  T& value() { return *checked(std::get_if<T>(&content_)); }
  const T& value() const { return *checked(std::get_if<T>(&content_)); }
  // The value, or `fallback` for a failure.
  T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }
  // The error; an empty one when the Result is ok.
  const Error& error() const {
    static const Error none;
    const Error* e = std::get_if<Error>(&content_);
    return e ? *e : none;
  }

 private:
  template <typename P>
  static P* checked(P* p) {
    if (!p) std::abort();  // a failure's value was asked for
    return p;
  }
  std::variant<T, Error> content_;
};

}  // namespace platform
