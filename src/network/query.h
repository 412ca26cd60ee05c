#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace network {

// Escapes text as a URL query component: ASCII letters, digits and "-_.~" pass, a space becomes
// "+", every other byte becomes "%XX" in upper-case hexadecimal.
std::string escapeQueryComponent(std::string_view s);

// The Network Control address for a script: "http://127.0.0.1:PORT/query?script=ESCAPED".
std::string queryUrl(int64_t port, std::string_view script);

}  // namespace network
