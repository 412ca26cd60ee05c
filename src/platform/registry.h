#pragma once

#include <optional>
#include <string>

namespace platform {

// The real Env's registry (Env::UserRegistryText says what it gives): RegGetValueW under
// HKEY_CURRENT_USER, a REG_EXPAND_SZ value expanded from this process's environment. Nothing
// always where there is no registry (Linux).
std::optional<std::string> userRegistryText(const std::string& key, const std::string& name);

}  // namespace platform
