/*
 * Serves the time of day, a steady reading and sleeping from the standard library's clocks,
 * through one shared object.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {

class SystemClock : public Clock {
 public:
  text::Time Now() override {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Rounds down and not towards zero, so the nanoseconds stay at 0 or above even before 1970:
    // -0.5 s becomes -1 s and 500000000 ns.
    const auto secs = std::chrono::floor<std::chrono::seconds>(since);
    return text::Time::fromUnix(secs.count(), static_cast<int32_t>((since - secs).count()));
  }
  text::Time Steady() override {
    return text::Time::fromUnix(0) + std::chrono::duration_cast<text::Duration>(
                                         std::chrono::steady_clock::now().time_since_epoch());
  }
  void Sleep(text::Duration d) override {
    if (d > text::Duration::zero()) std::this_thread::sleep_for(d);
  }
  const TimeZone& zone() override { return systemTimeZone(); }
};

}  // namespace

Clock& systemClock() {
  // Built at the first call, and once only even if threads race.
  static SystemClock clock;
  return clock;
}

}  // namespace platform
