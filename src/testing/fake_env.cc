/*
 * Answers environment, registry and key store calls from maps that a test fills in, and passes
 * file opening to the real system's Env after deleting a file marked to vanish.
 */
#include "testing/fake_env.h"

#include <filesystem>
#include <system_error>

namespace testing_support {

const platform::Error FakeEnv::kKeyStoreDown("the key store cannot be reached");

FakeEnv::FakeEnv() : EnvWrapper(platform::systemEnv()), clock_(&ownClock_) {}

FakeEnv::FakeEnv(platform::FakeClock& clock) : EnvWrapper(platform::systemEnv()), clock_(&clock) {}

std::optional<platform::FileReader> FakeEnv::OpenFile(const std::string& path) {
  // Erasing the path before the open makes the fault happen once: a second open of the same path
  // goes straight to the wrapped Env.
  if (vanishing.erase(path) > 0) {
    // With an error code, remove() reports a failure there instead of throwing, so the open is
    // tried whatever came of it.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(path), ignored);
  }
  return EnvWrapper::OpenFile(path);
}

std::string FakeEnv::GetEnv(const std::string& name) {
  auto found = variables.find(name);
  return found == variables.end() ? "" : found->second;
}

std::optional<std::string> FakeEnv::UserRegistryText(const std::string& key,
                                                     const std::string& name) {
  auto found = registry.find({key, name});
  if (found == registry.end()) return std::nullopt;
  return found->second;
}

std::string FakeEnv::ReadKey(const std::string& entry) {
  if (keyStoreFails) return "";
  auto found = keys.find(entry);
  return found == keys.end() ? "" : found->second;
}

platform::Error FakeEnv::ReplaceKey(const std::string& entry, const std::string& secret) {
  if (keyStoreFails) return kKeyStoreDown;
  keys[entry] = secret;
  return platform::Error();
}

void FakeEnv::RemoveKey(const std::string& entry) {
  if (!keyStoreFails) keys.erase(entry);
}

}  // namespace testing_support
