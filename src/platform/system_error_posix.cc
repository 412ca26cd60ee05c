#include <cerrno>
#include <cstring>

#include "platform/system_error.h"

namespace platform {

std::string systemMessageForLastError() {
  const int code = errno;
  char buffer[256] = {};
  // The GNU strerror_r, which may hand back a text of its own instead of filling the buffer.
  return strerror_r(code, buffer, sizeof buffer);
}

}  // namespace platform
