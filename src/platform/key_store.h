#pragma once

#include <string>

#include "platform/error.h"

namespace platform {

// The real Env's key store, for one entry: Credential Manager on Windows, the Secret Service on
// Linux. The program reaches it through platform::Env, whose ReadKey, ReplaceKey and RemoveKey
// say what each call gives.
class KeyStore {
 public:
  explicit KeyStore(std::string entry);

  std::string Read() const;
  Error Replace(const std::string& secret) const;
  Error Remove() const;

 private:
  std::string entry_;
};

}  // namespace platform
