#pragma once

#include <chrono>

#include "platform/clock.h"
#include "text/time.h"

namespace platform {

enum class LoopEvent { Tick, Interrupt };

// What the poll-and-send loop waits on: its ticks and the console interrupt. An interface so that
// tests can hand the loop a scripted sequence of events.
class LoopEvents {
 public:
  virtual ~LoopEvents() = default;
  // Blocks until a tick or an interrupt notice can be taken, and takes it.
  virtual LoopEvent Next() = 0;
};

// The arithmetic of a periodic ticker. The first tick is due one period after the start. A tick
// that comes due while the loop is busy waits to be taken, one at most: when it is taken, the
// next one is due at the first period boundary after that moment, so missed ticks are dropped,
// not queued.
// Its times are steady readings (Clock::Steady).
class Ticker {
 public:
  using TimePoint = text::Time;
  Ticker(std::chrono::milliseconds period, TimePoint start)
      : period_(period), due_(start + period) {}

  // How long until the next tick is due; zero when one is due now.
  std::chrono::milliseconds Remaining(TimePoint now) const;
  // Moves on past the tick that is due at `now`.
  void Advance(TimePoint now);

 private:
  std::chrono::milliseconds period_;
  TimePoint due_;
};

// The real events (made by the real Env): a Ticker on the clock's steady reading, started at
// construction, and the console interrupt (ConsoleInterrupt::Start must have been called). The
// clock must outlive it.
class TickerAndInterrupt : public LoopEvents {
 public:
  TickerAndInterrupt(Clock& clock, std::chrono::milliseconds period);
  LoopEvent Next() override;

 private:
  Clock& clock_;
  Ticker ticker_;
};

}  // namespace platform
