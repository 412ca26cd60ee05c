#pragma once

#include <memory>
#include <string>
#include <utility>

namespace platform {

// The program's one error type. An empty Error means success. Errors are compared by
// identity: a copy of an error equals it, a new error with the same text does not. This is
// what lets callers recognise one distinguished value such as the service's refused-key error.
class Error {
 public:
  Error() = default;
  explicit Error(std::string message)
      : message_(std::make_shared<const std::string>(std::move(message))) {}

  explicit operator bool() const { return message_ != nullptr; }
  const std::string& message() const {
    static const std::string none;
    return message_ ? *message_ : none;
  }
  bool operator==(const Error& other) const { return message_ == other.message_; }

 private:
  std::shared_ptr<const std::string> message_;
};

// A value and an error beside it; the value is meaningful only as each operation documents.
template <typename T>
struct Result {
  T value{};
  Error error;
  bool ok() const { return !error; }
};

}  // namespace platform
