#include "testing/fake_env.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/ticker.h"

namespace testing_support {

const platform::Error FakeEnv::kKeyStoreDown("the key store cannot be reached");

FakeEnv::FakeEnv() : FakeEnv(platform::systemEnv()) {}

FakeEnv::FakeEnv(platform::FakeClock& clock) : FakeEnv(platform::systemEnv(), clock) {}

FakeEnv::FakeEnv(platform::Env& target) : EnvWrapper(target), clock_(&ownClock_) {}

FakeEnv::FakeEnv(platform::Env& target, platform::FakeClock& clock)
    : EnvWrapper(target), clock_(&clock) {}

// A Ticker on the fake clock: a wait for the next tick moves the clock to it.
class FakeEnv::Ticks : public platform::LoopEvents {
 public:
  Ticks(FakeEnv& env, std::chrono::milliseconds period)
      : env_(env), ticker_(period, env.clock().Steady()) {}

  platform::LoopEvent Next() override {
    if (env_.onTick) env_.onTick();
    if (env_.ticks >= kMostTicks) env_.Interrupt();
    if (env_.pending_.exchange(false)) return platform::LoopEvent::Interrupt;
    platform::FakeClock& clock = env_.fakeClock();
    clock.Advance(ticker_.Remaining(clock.Steady()));
    ticker_.Advance(clock.Steady());
    ++env_.ticks;
    return platform::LoopEvent::Tick;
  }

 private:
  FakeEnv& env_;
  platform::Ticker ticker_;
};

void FakeEnv::Interrupt() {
  if (!caught_) throw EndedByInterrupt{};
  pending_ = true;
}

std::unique_ptr<platform::LoopEvents> FakeEnv::NewLoopEvents(std::chrono::milliseconds period) {
  return std::make_unique<Ticks>(*this, period);
}

std::size_t FakeEnv::ReadIn(char* buffer, std::size_t size) {
  if (onRead) onRead();
  const std::size_t n = std::min(size, input.size());
  std::memcpy(buffer, input.data(), n);
  input.erase(0, n);
  return n;
}

std::unique_ptr<platform::FileReader> FakeEnv::OpenFile(const std::string& path) {
  if (vanishing.erase(path) > 0) {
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

platform::Error FakeEnv::RemoveKey(const std::string& entry) {
  if (keyStoreFails) return kKeyStoreDown;
  keys.erase(entry);
  return platform::Error();
}

}  // namespace testing_support
