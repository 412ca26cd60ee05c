/*
 * Sets the DLL search process-wide, affecting only loads made afterwards.
 */
#include <windows.h>

#include "platform/library_search.h"

namespace platform {

void useSystemLibrariesOnly() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

}  // namespace platform
