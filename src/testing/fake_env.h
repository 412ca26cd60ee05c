#pragma once

// Test support: an Env with a private world. Files, folders and the network are those of the Env
// it wraps, the real ones unless the test hands in another (tests use temporary folders and
// servers on 127.0.0.1); the environment variables, the user's folders, the registry, the key
// store, the console and the one-copy claim live in memory, and time is a fake clock that stands
// still until the test (a Sleep, a tick) moves it. A test changes the fields to set the scene and
// turns on the faults it wants to meet.

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "testing/fake_clock.h"

namespace testing_support {

// What an interrupt does before the program catches it: the platform's default handling ends the
// process where it stands. The fake throws this from FakeEnv::Interrupt instead, out of the run.
struct EndedByInterrupt {};

class FakeEnv : public platform::EnvWrapper {
 public:
  // Over the real world or over `target`; with a clock of its own or with the test's clock. The
  // target and the clock must outlive it.
  FakeEnv();
  explicit FakeEnv(platform::FakeClock& clock);
  explicit FakeEnv(platform::Env& target);
  FakeEnv(platform::Env& target, platform::FakeClock& clock);

  // The scene. Variables not in the map read as unset; the folders as given (empty: none).
  std::map<std::string, std::string> variables;
  std::string home;
  std::string config;
  std::string documents;
  // Registry text values by key and value name.
  std::map<std::pair<std::string, std::string>, std::string> registry;
  // The key store's entries by name.
  std::map<std::string, std::string> keys;

  // The console: what the program wrote, and what standard input holds (handed out as asked;
  // then the input has ended). `onRead`, when set, is called as each read begins: what the user
  // does at a prompt.
  std::string out;
  std::string err;
  std::string input;
  std::function<void()> onRead;
  bool windowCloses = false;
  // Another copy of the program holds the claim; or, when it does not, why the claim cannot be
  // made (none: it is made).
  bool anotherCopy = false;
  platform::Error claimTrouble;
  // The parts of the command line blanked out (HideArgument's index and byte), in order.
  std::vector<std::pair<std::size_t, std::size_t>> hidden;

  // The ticks of NewLoopEvents come on the fake clock: each Next first calls `onTick` (when
  // set), then takes a waiting interrupt notice or moves the clock on to the tick that is due.
  // After kMostTicks ticks the fake interrupts by itself, so that a loop never runs forever.
  std::function<void()> onTick;
  int ticks = 0;
  static constexpr int kMostTicks = 100000;

  // Ctrl+C. Once the program catches the interrupt, a notice waits to be taken (safe from any
  // thread); before, from the program's thread only, it throws EndedByInterrupt.
  void Interrupt();
  bool interruptCaught() const { return caught_; }

  // Faults.
  // The key store cannot be reached: it reads as empty, refuses to store and to remove
  // (kKeyStoreDown), and keeps what it held.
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
  platform::Error RemoveKey(const std::string& entry) override;
  platform::Clock& clock() override { return *clock_; }
  std::unique_ptr<platform::LoopEvents> NewLoopEvents(std::chrono::milliseconds period) override;
  void SetUpConsole() override {}
  void WriteOut(std::string_view text) override { out += text; }
  void WriteErr(std::string_view text) override { err += text; }
  std::size_t ReadIn(char* buffer, std::size_t size) override;
  bool WindowClosesWithProgram() override { return windowCloses; }
  std::unique_ptr<platform::HiddenTyping> HideTyping() override { return nullptr; }
  std::unique_ptr<platform::SteadyConsole> HoldConsoleSteady() override { return nullptr; }
  void CatchInterrupt() override { caught_ = true; }
  bool InterruptPending() override { return pending_.load(); }
  platform::Result<bool> ClaimOnlyCopy(const std::string&) override {
    if (anotherCopy) return {false, platform::Error()};
    return {true, claimTrouble};
  }
  void HideArgument(std::size_t index, std::size_t from) override {
    hidden.emplace_back(index, from);
  }

  // The error of a key store that fails.
  static const platform::Error kKeyStoreDown;

 private:
  class Ticks;

  platform::FakeClock ownClock_;
  platform::FakeClock* clock_;
  std::atomic<bool> caught_{false};
  std::atomic<bool> pending_{false};
};

}  // namespace testing_support
