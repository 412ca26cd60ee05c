#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace platform {
namespace {
std::optional<std::string> savedTz;
}

// The C library reads TZ again on tzset: a test can move the whole process into a zone.
bool enterZoneForTest(const char* tz) {
  const char* old = std::getenv("TZ");
  savedTz = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("TZ", tz, 1);
  tzset();
  return true;
}

void leaveZoneForTest() {
  if (savedTz) {
    setenv("TZ", savedTz->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace platform
