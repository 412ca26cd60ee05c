#pragma once

// Test support: an Env with a private world. Files, folders and the network are the real ones
// (tests use temporary folders and servers on 127.0.0.1); the environment variables, the user's
// folders, the registry and the key store live in memory, and time is a fake clock that stands
// still until the test moves it. A test changes the fields to set the scene and turns on the
// faults it wants to meet.

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/env.h"
#include "testing/fake_clock.h"

namespace testing_support {

class FakeEnv : public platform::EnvWrapper {
 public:
  // With a clock of its own, or with the test's clock, which must outlive it.
  FakeEnv();
  explicit FakeEnv(platform::FakeClock& clock);

  // The scene. Variables not in the map read as unset; the folders as given (empty: none).
  std::map<std::string, std::string> variables;
  std::string home;
  std::string config;
  std::string documents;
  // Registry text values by key and value name.
  std::map<std::pair<std::string, std::string>, std::string> registry;
  // The key store's entries by name.
  std::map<std::string, std::string> keys;

  // Faults.
  // The key store cannot be reached: it reads as empty and refuses to store, and keeps what it
  // held.
  bool keyStoreFails = false;
  // Files that vanish between a listing and their reading: the file at such a path is removed
  // just before it is opened, once (the path then leaves the set).
  std::set<std::string> vanishing;

  platform::FakeClock& fakeClock() { return *clock_; }

  std::optional<platform::FileReader> OpenFile(const std::string& path) override;
  std::string GetEnv(const std::string& name) override;
  std::string HomeFolder() override { return home; }
  std::string ConfigFolder() override { return config; }
  std::string DocumentsFolder() override { return documents; }
  std::optional<std::string> UserRegistryText(const std::string& key,
                                              const std::string& name) override;
  std::string ReadKey(const std::string& entry) override;
  platform::Error ReplaceKey(const std::string& entry, const std::string& secret) override;
  void RemoveKey(const std::string& entry) override;
  platform::Clock& clock() override { return *clock_; }

  // The error of a key store that fails.
  static const platform::Error kKeyStoreDown;

 private:
  platform::FakeClock ownClock_;
  platform::FakeClock* clock_;
};

}  // namespace testing_support
