#include <windows.h>

#include "platform/one_copy.h"
#include "platform/wide_win32.h"

namespace platform {

bool claimOnlyCopy(Env&, const std::string& name) {
  const std::wstring wide = widen("Local\\" + name);
  // Never closed: the handle lasts as long as the process, and the system closes it at its end;
  // the mutex goes when its last handle does.
  SetLastError(ERROR_SUCCESS);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
  if (mutex) return GetLastError() != ERROR_ALREADY_EXISTS;
  // A name taken by an object of another kind, or one this user may not open, is held too.
  return GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_INVALID_HANDLE;
}

}  // namespace platform
