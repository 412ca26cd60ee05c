#include "platform/registry.h"

namespace platform {

std::optional<std::string> userRegistryText(const std::string&, const std::string&) {
  return std::nullopt;
}

}  // namespace platform
