#pragma once

#include <cstdint>
#include <vector>

namespace core {

// What a port where Network Control may listen gave to "get_clock" when it was last queried.
enum class PortAnswer {
  Unasked,
  Silent,    // no reply: nothing listens, or nothing came in time
  Other,     // another program serves this port: no clock, or its answers to the decks
  Password,  // 401: Network Control wants a password, or refused the one given
  Clock,     // Network Control, or a clock still to be told apart from another program's
};

// One port and its last answer.
struct PortReport {
  int64_t port = 0;
  PortAnswer answer = PortAnswer::Unasked;
};

// The ports that gave this answer, in their order.
std::vector<int64_t> portsThatSaid(const std::vector<PortReport>& reports, PortAnswer answer);

}  // namespace core
