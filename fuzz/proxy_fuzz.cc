// The proxy chosen for an address from arbitrary proxy settings (the input split at NUL bytes:
// the address, then HTTPS_PROXY, HTTP_PROXY and NO_PROXY). A loopback address never goes through
// a proxy, and a proxy chosen has a host and a port that can be connected to.

#include <array>

#include "check.h"
#include "platform/proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::array<std::string, 4> parts;  // address, HTTPS_PROXY, HTTP_PROXY, NO_PROXY
  std::string_view in = fuzz::bytes(data, size);
  for (std::string& part : parts) {
    const size_t nul = std::min(in.find('\0'), in.size());
    part = in.substr(0, nul);
    in.remove_prefix(std::min(nul + 1, in.size()));
  }
  const platform::Result<platform::Url> url = platform::parseUrl(parts[0]);
  if (!url.ok()) return 0;
  const platform::EnvLookup env = [&](const std::string& name) -> std::string {
    if (name == "HTTPS_PROXY" || name == "https_proxy") return parts[1];
    if (name == "HTTP_PROXY" || name == "http_proxy") return parts[2];
    if (name == "NO_PROXY" || name == "no_proxy") return parts[3];
    return "";
  };
  const platform::Result<std::optional<platform::Proxy>> proxy =
      platform::proxyFor(url.value(), env);
  if (!proxy.ok() || !proxy.value()) return 0;
  const std::string& host = url.value().host;
  fuzz::require(host != "localhost" && host != "127.0.0.1" && host != "::1",
                "a loopback address goes direct");
  fuzz::require(
      !proxy.value()->host.empty() && proxy.value()->port >= 1 && proxy.value()->port <= 65535,
      "a proxy has a host and a port");
  return 0;
}
