/*
 * Settles the start-up values from a command-line option, a reset or forget flag and the saved
 * setting, the option ranking first. The functions hold no state and store nothing; savedKeyFits
 * relies on resolveSite, so both share one default address.
 */
#include "app/resolve.h"

#include "app/defaults.h"
#include "text/space.h"

namespace app {

std::string resolveKey(std::string_view keyOption, bool reset, std::string_view savedKey) {
  if (!keyOption.empty()) return std::string(text::trimSpace(keyOption));
  if (reset) return "";
  return std::string(savedKey);
}

std::optional<int64_t> resolvePort(std::optional<int64_t> option, bool forget,
                                   std::optional<int64_t> saved) {
  // With `forget` and no option, the option is itself the empty answer.
  if (option || forget) return option;
  return saved;
}

std::string resolvePassword(std::string_view option, bool forget, std::string_view saved) {
  return std::string(!option.empty() || forget ? option : saved);
}

std::string resolveSite(std::string_view siteOption, std::string_view savedSite) {
  std::string address;
  if (!siteOption.empty()) {
    std::size_t end = siteOption.find_last_not_of('/');
    address = end == std::string_view::npos ? "" : std::string(siteOption.substr(0, end + 1));
  } else {
    address = savedSite;
  }
  return address.empty() ? std::string(kDefaultSite) : address;
}

bool savedKeyFits(std::string_view site, std::string_view savedSite) {
  return site == resolveSite("", savedSite);
}

}  // namespace app
