#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/url.h"

namespace platform {

// A proxy named by the environment.
struct Proxy {
  std::string scheme;  // "http" unless the setting names another ("https", "socks5", …)
  std::string host;    // lower case; an IPv6 address without its brackets
  int port = 0;        // as written, else 80 (http), 443 (https) or 1080 (socks)
  std::string user;    // percent-decoded, both empty when the setting has none
  std::string password;

  // "scheme://host:port", without the credentials.
  std::string address() const;
};

// Reads one environment variable; empty when unset.
using EnvLookup = std::function<std::string(const std::string&)>;

// The proxy for requests to `url`, from the environment: HTTPS_PROXY (or https_proxy) for https,
// HTTP_PROXY (or http_proxy) for http, the upper-case name first. NO_PROXY (or no_proxy) lists
// exemptions, separated by commas: "*" for all; a host name, which also covers its sub-domains
// ("example.com" and ".example.com" both exempt "a.example.com", the first also itself); an IP
// address or an IPv4 range "10.0.0.0/8"; any of them with ":port" to exempt that port only.
// Loopback hosts (localhost, 127.0.0.0/8, ::1) never go through a proxy. Nothing means a direct
// connection; a proxy setting that cannot be read is an error.
Result<std::optional<Proxy>> proxyFor(const Url& url, const EnvLookup& env);

}  // namespace platform
