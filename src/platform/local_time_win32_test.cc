#include <windows.h>

#include <string>

namespace platform {

// Windows takes the zone from its own settings and a running process cannot change it. Wine
// follows the TZ variable it was started with (TZ=Europe/Berlin wine platform_tests.exe), so the
// zone named there is the one zone that can be tested.
bool enterZoneForTest(const char* tz) {
  wchar_t value[128];
  const DWORD n = GetEnvironmentVariableW(L"TZ", value, 128);
  if (n == 0 || n >= 128) return false;
  return std::wstring(value, n) == std::wstring(tz, tz + std::char_traits<char>::length(tz));
}

void leaveZoneForTest() {}

}  // namespace platform
