#pragma once

#include <string>
#include <string_view>

namespace app {

// Which key to try first: the -key option less the white space around it (even over -reset,
// even when that leaves nothing); else nothing with -reset; else the saved key as stored.
std::string resolveKey(std::string_view keyOption, bool reset, std::string_view savedKey);

// Whether the saved key may go to `site`, the address this run uses: only when that is the
// address the key signed in to, `savedSite` (the default address when that is empty), written
// the same. A key belongs to its service; any other address is asked for a key of its own.
bool savedKeyFits(std::string_view site, std::string_view savedSite);

// Which service address to use: the -site option less every trailing "/" (the saved address is
// then not consulted); else the saved address as stored; the default address when that is empty.
std::string resolveSite(std::string_view siteOption, std::string_view savedSite);

}  // namespace app
