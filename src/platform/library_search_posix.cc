/*
 * Supplies an empty variant, so callers need no platform check.
 */
#include "platform/library_search.h"

namespace platform {

void useSystemLibrariesOnly() {}

}  // namespace platform
