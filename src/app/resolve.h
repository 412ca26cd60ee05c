#pragma once

#include <cstdint>
#include <optional>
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

// The Network Control port and password of this run, given once and kept: the option when given
// (a password when not empty), else nothing when `forget` (-forget-port, -forget-password), else
// the saved value.
std::optional<int64_t> resolvePort(std::optional<int64_t> option, bool forget,
                                   std::optional<int64_t> saved);
std::string resolvePassword(std::string_view option, bool forget, std::string_view saved);

// Which service address to use: the -site option less every trailing "/" (the saved address is
// then not consulted); else the saved address as stored; the default address when that is empty.
std::string resolveSite(std::string_view siteOption, std::string_view savedSite);

}  // namespace app
