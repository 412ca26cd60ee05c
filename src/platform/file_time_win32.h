#pragma once

#include <windows.h>

#include "text/time.h"

namespace platform {

// A Win32 FILETIME (100 ns steps since 1601-01-01 UTC) as a point in time; Windows builds only.
text::Time fromFileTime(FILETIME ft);

}  // namespace platform
