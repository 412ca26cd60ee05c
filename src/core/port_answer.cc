/*
 * Picks ports out of a set of reports by exact answer; repeated ports stay repeated, and no match
 * gives an empty list.
 */
#include "core/port_answer.h"

namespace core {

std::vector<int64_t> portsThatSaid(const std::vector<PortReport>& reports, PortAnswer answer) {
  std::vector<int64_t> ports;
  for (const PortReport& r : reports) {
    if (r.answer == answer) ports.push_back(r.port);
  }
  return ports;
}

}  // namespace core
