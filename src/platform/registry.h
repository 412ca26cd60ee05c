#pragma once

#include <optional>
#include <string>

namespace platform {

// A text value of the current user's registry: the value `name` of the key
// HKEY_CURRENT_USER\`key` ("Software\\VirtualDJ"). A REG_SZ value as it is, a REG_EXPAND_SZ
// value with its %VARIABLES% expanded from this process's environment. Nothing when the key or
// the value is missing, holds another type or cannot be read, and always where there is no
// registry (Linux). The real Env's registry; the program reaches it through platform::Env.
std::optional<std::string> userRegistryText(const std::string& key, const std::string& name);

}  // namespace platform
