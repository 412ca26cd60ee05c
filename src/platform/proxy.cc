#include "platform/proxy.h"

#include <cstdint>
#include <string_view>

#include "text/ascii.h"
#include "text/case.h"

namespace platform {

namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string percentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && text::isHexDigit(s[i + 1]) &&
        text::isHexDigit(s[i + 2])) {
      out += static_cast<char>(text::hexValue(s[i + 1]) * 16 + text::hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Host and port of a proxy setting or an exemption: as in an address, and also a bare IPv6
// address (two colons or more, without brackets), which stands for the host alone.
std::optional<HostPort> proxyHostPort(std::string_view s) {
  if (!s.empty() && s[0] != '[' && s.find(':') != s.rfind(':')) return HostPort{s, {}, false};
  return splitHostPort(s);
}

std::optional<Proxy> parseProxy(std::string_view value) {
  Proxy proxy;
  std::size_t sep = value.find("://");
  if (sep == std::string_view::npos) {
    proxy.scheme = "http";
  } else {
    proxy.scheme = text::asciiLowerText(value.substr(0, sep));
    value.remove_prefix(sep + 3);
  }
  int defaultPort;
  if (proxy.scheme == "http") {
    defaultPort = 80;
  } else if (proxy.scheme == "https") {
    defaultPort = 443;
  } else if (proxy.scheme == "socks5" || proxy.scheme == "socks5h") {
    defaultPort = 1080;
  } else {
    return std::nullopt;
  }
  value = value.substr(0, value.find('/'));
  std::size_t at = value.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view userinfo = value.substr(0, at);
    std::size_t colon = userinfo.find(':');
    proxy.user = percentDecode(userinfo.substr(0, colon));
    if (colon != std::string_view::npos) proxy.password = percentDecode(userinfo.substr(colon + 1));
    value.remove_prefix(at + 1);
  }
  const std::optional<HostPort> split = proxyHostPort(value);
  if (!split || split->host.empty()) return std::nullopt;
  const std::string_view host = split->host;
  const std::string_view port = split->port;
  for (char c : host) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '@' || c == '[' || c == ']') return std::nullopt;
  }
  proxy.host = text::asciiLowerText(host);
  proxy.port = defaultPort;
  if (!port.empty()) {
    std::optional<int> p = parsePort(port);
    if (!p) return std::nullopt;
    proxy.port = *p;
  }
  return proxy;
}

// Whether one NO_PROXY entry exempts `url`.
bool exempts(std::string_view entry, const Url& url) {
  if (entry == "*") return true;
  std::size_t slash = entry.find('/');
  if (slash != std::string_view::npos) {
    std::optional<uint32_t> net = parseIPv4(entry.substr(0, slash));
    std::optional<int> bits;
    std::string_view bitsText = entry.substr(slash + 1);
    if (bitsText == "0") {
      bits = 0;
    } else if (std::optional<int> b = parsePort(bitsText); b && *b <= 32) {
      bits = b;
    }
    std::optional<uint32_t> host = parseIPv4(url.host);
    if (!net || !bits || !host) return false;
    uint32_t mask = *bits == 0 ? 0 : ~uint32_t{0} << (32 - *bits);
    return (*net & mask) == (*host & mask);
  }
  const std::optional<HostPort> split = proxyHostPort(entry);
  if (!split) return false;
  std::string_view host = split->host;
  const std::string_view port = split->port;
  if (!port.empty() && port != std::to_string(url.port)) return false;
  if (host.empty()) return false;
  if (parseIPv4(host) || host.find(':') != std::string_view::npos) return host == url.host;
  if (host.substr(0, 2) == "*.") host.remove_prefix(1);
  std::string_view name = url.host;
  if (host[0] == '.') {
    return name.size() > host.size() && name.substr(name.size() - host.size()) == host;
  }
  if (name == host) return true;
  return name.size() > host.size() && name.substr(name.size() - host.size()) == host &&
         name[name.size() - host.size() - 1] == '.';
}

std::string firstSet(const EnvLookup& env, const char* upper, const char* lowerName) {
  std::string value = env(upper);
  if (value.empty()) value = env(lowerName);
  return value;
}

}  // namespace

std::string Proxy::address() const {
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return scheme + "://" + h + ":" + std::to_string(port);
}

Result<std::optional<Proxy>> proxyFor(const Url& url, const EnvLookup& env) {
  const std::optional<Proxy> none;
  if (isLoopbackHost(url.host)) return none;
  bool https = url.scheme == "https";
  const char* name = https ? "HTTPS_PROXY" : "HTTP_PROXY";
  std::string value(trimBlanks(https ? firstSet(env, "HTTPS_PROXY", "https_proxy")
                                     : firstSet(env, "HTTP_PROXY", "http_proxy")));
  if (value.empty()) return none;

  std::string noProxy = text::asciiLowerText(firstSet(env, "NO_PROXY", "no_proxy"));
  std::string_view list = noProxy;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view entry = trimBlanks(list.substr(0, comma));
    if (!entry.empty() && exempts(entry, url)) return none;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }

  std::optional<Proxy> proxy = parseProxy(value);
  if (!proxy) return Error(std::string("invalid proxy address in ") + name);
  return proxy;
}

}  // namespace platform
