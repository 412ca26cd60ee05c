#pragma once

#include <string_view>

namespace app {

// The program's fixed settings, kept together.

// The service's public address, used when neither -site nor the saved settings name one.
inline constexpr std::string_view kDefaultSite = "https://boothline.app";

// The name of the program's entry in the user's key store, which holds the key.
inline constexpr std::string_view kKeyStoreEntry = "boothline-now-playing";

// The entry beside it that holds the Network Control password.
inline constexpr std::string_view kPasswordStoreEntry = "boothline-now-playing-password";

}  // namespace app
