#include "platform/ticker.h"

#include "platform/console_interrupt.h"

namespace platform {

std::chrono::milliseconds Ticker::Remaining(TimePoint now) const {
  if (now >= due_) return std::chrono::milliseconds(0);
  // Round up: a wait of the remaining time must not end before the tick is due.
  return std::chrono::ceil<std::chrono::milliseconds>(due_ - now);
}

void Ticker::Advance(TimePoint now) {
  due_ = due_ + period_;
  if (due_ <= now) due_ = due_ + ((now - due_) / period_ + 1) * period_;
}

TickerAndInterrupt::TickerAndInterrupt(Clock& clock, std::chrono::milliseconds period)
    : clock_(clock), ticker_(period, clock.Steady()) {}

LoopEvent TickerAndInterrupt::Next() {
  for (;;) {
    if (ConsoleInterrupt::Wait(std::chrono::milliseconds(0))) return LoopEvent::Interrupt;
    const text::Time now = clock_.Steady();
    auto left = ticker_.Remaining(now);
    if (left.count() == 0) {
      ticker_.Advance(now);
      return LoopEvent::Tick;
    }
    if (ConsoleInterrupt::Wait(left)) return LoopEvent::Interrupt;
  }
}

}  // namespace platform
