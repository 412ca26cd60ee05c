#pragma once

#include <string>
#include <string_view>

namespace app {

// Which key to try first: the -key option less the white space around it (even over -reset,
// even when that leaves nothing); else nothing with -reset; else the saved key as stored.
std::string resolveKey(std::string_view keyOption, bool reset, std::string_view savedKey);

// Which service address to use: the -site option less every trailing "/" (the saved address is
// then not consulted); else the saved address as stored; the default address when that is empty.
std::string resolveSite(std::string_view siteOption, std::string_view savedSite);

}  // namespace app
