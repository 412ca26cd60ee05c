#pragma once

#include <chrono>

namespace platform {

// The console interrupt (Ctrl+C; on Windows also Ctrl+Break), caught from Start() on and
// delivered into a queue with room for one notice: a notice that comes while one is waiting is
// dropped. The handler only fills the queue; the program's one thread takes the notice, and
// ends the run on it (on Windows the handler's own thread waits for that end).
class ConsoleInterrupt {
 public:
  // Starts catching the interrupt for the rest of the process. Before this, the interrupt
  // ends the process in the platform's default way.
  static void Start();

  // Waits until a notice can be taken or the timeout passes. True when a notice was taken.
  static bool Wait(std::chrono::milliseconds timeout);

  // Whether a notice waits to be taken, without taking it: what an exchange that is waiting for
  // the network asks, so that it can be abandoned when the run is about to end. Safe from any
  // thread; false before Start().
  static bool Pending();
};

}  // namespace platform
