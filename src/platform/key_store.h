#pragma once

#include <string>

#include "platform/error.h"

namespace platform {

// The operating system's protected per-user store for one secret of this program, named by
// `entry`. A store that cannot be reached reads as holding no entry, quickly and silently. The
// real Env's key store; the program reaches it through platform::Env.
class KeyStore {
 public:
  explicit KeyStore(std::string entry);

  // The stored secret, or empty when there is none or the store cannot be reached.
  std::string Read() const;
  // Stores the secret in place of any earlier one. An error with the cause when it could not
  // be stored.
  Error Replace(const std::string& secret) const;
  // Removes the entry, if any; no error when there is none. An error with the cause when it
  // could not be removed.
  Error Remove() const;

 private:
  std::string entry_;
};

}  // namespace platform
