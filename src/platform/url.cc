#include "platform/url.h"

#include <cstdio>
#include <vector>

#include "text/ascii.h"
#include "text/case.h"

namespace platform {

namespace {

using text::isAsciiLetter;
using text::isDigit;

// The length of a leading "scheme:" (without the colon), or 0 when there is none.
std::size_t schemeLength(std::string_view s) {
  if (s.empty() || !isAsciiLetter(s[0])) return 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':') return i;
    if (!isAsciiLetter(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

int defaultPort(const std::string& scheme) { return scheme == "https" ? 443 : 80; }

// Appends the byte as "%XX".
void appendPercentEncoded(std::string& out, unsigned char c) {
  out += '%';
  out += text::kUpperHexDigits[c >> 4];
  out += text::kUpperHexDigits[c & 15];
}

// Percent-encodes the bytes that may not stand in a request line as they are.
std::string encodeTarget(std::string_view s) {
  std::string out;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    bool plain = c > 0x20 && c < 0x7f && c != '"' && c != '<' && c != '>' && c != '\\' &&
                 c != '^' && c != '`' && c != '{' && c != '|' && c != '}';
    if (plain) {
      out += ch;
    } else {
      appendPercentEncoded(out, c);
    }
  }
  return out;
}

// Removes "." and ".." segments from an absolute path (the query is left alone).
std::string removeDotSegments(std::string_view target) {
  std::size_t q = target.find('?');
  std::string_view path = target.substr(0, q);
  std::string_view query = q == std::string_view::npos ? "" : target.substr(q);
  std::vector<std::string_view> out;
  std::size_t pos = 1;
  bool trailingSlash = false;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(pos, end - pos);
    bool last = end == path.size();
    if (seg == ".") {
      trailingSlash = last;
    } else if (seg == "..") {
      if (!out.empty()) out.pop_back();
      trailingSlash = last;
    } else {
      out.push_back(seg);
      trailingSlash = false;
    }
    pos = end + 1;
  }
  std::string result;
  for (std::string_view seg : out) {
    result += '/';
    result += seg;
  }
  if (trailingSlash || result.empty()) result += '/';
  result += query;
  return result;
}

}  // namespace

std::string Url::hostHeader() const {
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != defaultPort(scheme)) h += ":" + std::to_string(port);
  return h;
}

std::string Url::text() const { return scheme + "://" + hostHeader() + target; }

Result<Url> parseUrl(std::string_view text) {
  Url url;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return Error("invalid control character in URL");
    }
  }
  std::size_t n = schemeLength(text);
  if (n == 0) {
    return Error("missing protocol scheme");
  }
  url.scheme = text::asciiLowerText(text.substr(0, n));
  if (url.scheme != "http" && url.scheme != "https") {
    return Error("unsupported protocol scheme " + quoteText(text.substr(0, n)));
  }
  std::string_view rest = text.substr(n + 1);
  if (rest.substr(0, 2) != "//") {
    return Error("no host in URL");
  }
  rest.remove_prefix(2);
  std::size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view tail = authorityEnd == std::string_view::npos ? "" : rest.substr(authorityEnd);

  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    url.userinfo = std::string(authority.substr(0, at));
    authority.remove_prefix(at + 1);
  }
  const std::optional<HostPort> split = splitHostPort(authority);
  if (!split) {
    return Error("invalid host in URL");
  }
  const std::string_view host = split->host;
  if (split->bracketed) {
    for (char c : host) {
      if (!text::isHexDigit(c) && c != ':' && c != '.') {
        return Error("invalid host in URL");
      }
    }
    if (host.empty()) {
      return Error("invalid host in URL");
    }
  } else {
    if (host.empty()) {
      return Error("no host in URL");
    }
    for (char c : host) {
      if (!isAsciiLetter(c) && !isDigit(c) && c != '-' && c != '.' && c != '_' && c != '~') {
        return Error("invalid host in URL");
      }
    }
  }
  url.host = text::asciiLowerText(host);
  url.port = defaultPort(url.scheme);
  if (!split->port.empty()) {
    const std::optional<int> port = parsePort(split->port);
    if (!port) {
      return Error("invalid port " + quoteText(split->port) + " in URL");
    }
    url.port = *port;
  }
  tail = tail.substr(0, tail.find('#'));
  if (tail.empty() || tail[0] == '?') url.target = "/";
  url.target += encodeTarget(tail);
  return url;
}

Result<Url> resolveUrl(const Url& base, std::string_view reference) {
  reference = reference.substr(0, reference.find('#'));
  if (schemeLength(reference) > 0) return parseUrl(reference);
  if (reference.substr(0, 2) == "//") return parseUrl(base.scheme + ":" + std::string(reference));
  std::string target;
  if (reference.empty()) {
    target = base.target;
  } else if (reference[0] == '/') {
    target = std::string(reference);
  } else if (reference[0] == '?') {
    target = base.target.substr(0, base.target.find('?')) + std::string(reference);
  } else {
    std::string path = base.target.substr(0, base.target.find('?'));
    target = path.substr(0, path.rfind('/') + 1) + std::string(reference);
  }
  return parseUrl(base.scheme + "://" + base.hostHeader() + removeDotSegments(target));
}

std::optional<HostPort> splitHostPort(std::string_view s) {
  if (s.empty() || s[0] != '[') {
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos) return HostPort{s, {}, false};
    return HostPort{s.substr(0, colon), s.substr(colon + 1), false};
  }
  const std::size_t close = s.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view after = s.substr(close + 1);
  if (!after.empty() && after[0] != ':') return std::nullopt;
  return HostPort{s.substr(1, close - 1), after.empty() ? after : after.substr(1), true};
}

std::optional<uint32_t> parseIPv4(std::string_view s) {
  uint32_t addr = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (s.empty() || s[0] != '.') return std::nullopt;
      s.remove_prefix(1);
    }
    std::size_t digits = 0;
    uint32_t value = 0;
    while (digits < s.size() && text::isDigit(s[digits]) && digits < 4) {
      value = value * 10 + static_cast<uint32_t>(s[digits] - '0');
      ++digits;
    }
    // A leading zero reads as octal to some and as decimal to others: no one spelling.
    if (digits == 0 || value > 255 || (digits > 1 && s[0] == '0')) return std::nullopt;
    s.remove_prefix(digits);
    addr = (addr << 8) | value;
  }
  if (!s.empty()) return std::nullopt;
  return addr;
}

bool isLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "::1") return true;
  std::optional<uint32_t> v4 = parseIPv4(host);
  return v4 && (*v4 >> 24) == 127;
}

std::optional<std::string> loopbackAddress(std::string_view host) {
  if (!isLoopbackHost(host)) return std::nullopt;
  return host == "localhost" ? "127.0.0.1" : std::string(host);
}

std::optional<int> parsePort(std::string_view s) {
  if (s.empty() || s.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : s) {
    if (!isDigit(c)) return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (!isPort(port)) return std::nullopt;
  return port;
}

bool isDowngrade(const Url& from, const Url& to) {
  return from.scheme == "https" && to.scheme == "http";
}

bool mayCarryCredentials(const Url& first, const Url& to) {
  if (first.host != to.host) return false;
  if (first.scheme == to.scheme) return first.port == to.port;
  return first.scheme == "http" && first.port == 80 && to.scheme == "https" && to.port == 443;
}

std::string escapeQueryComponent(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 3);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (isAsciiLetter(ch) || isDigit(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += ch;
    } else if (ch == ' ') {
      out += '+';
    } else {
      appendPercentEncoded(out, c);
    }
  }
  return out;
}

std::string redactUrl(std::string_view text) {
  std::size_t start = text.find("://");
  if (start == std::string_view::npos) return std::string(text);
  start += 3;
  std::size_t end = text.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = text.size();
  std::size_t at = text.substr(0, end).rfind('@');
  if (at == std::string_view::npos || at < start) return std::string(text);
  std::size_t colon = text.substr(0, at).find(':', start);
  if (colon == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, colon + 1)) + "***" + std::string(text.substr(at));
}

std::string quoteText(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace platform
