// The part of HttpClient that both platforms share: checking the request, choosing the proxy,
// following redirects and wording errors. One hop is the platform's (http_client_*.cc).
#include "platform/http_client.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include "platform/http_transport.h"
#include "platform/proxy.h"
#include "platform/url.h"
#include "text/ascii.h"
#include "text/case.h"

namespace platform {

namespace {

// Ten redirects are followed and an eleventh is an error, so one request makes at most eleven
// exchanges.
constexpr int kMaxRedirects = 10;

// A token as HTTP defines it: what a method or a header name may be made of.
bool isToken(const std::string& s) {
  // An empty name is no token. Spaces, colons and line breaks are refused as well, so a method or
  // name cannot run into the next part of the request.
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = text::isAsciiLetter(c) || text::isDigit(c);
    if (!ok) {
      for (char t : std::string("!#$%&'*+-.^_`|~")) ok = ok || c == t;
    }
    if (!ok) return false;
  }
  return true;
}

// Refuses control characters except the tab. Without CR and LF a value cannot begin a header line
// of its own. Bytes from 0x80 up pass; the cast keeps them from counting as negative where char is
// signed.
bool isValidHeaderValue(const std::string& s) {
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) return false;
  }
  return true;
}

// "GET" -> "Get": how a method names the operation in an error.
std::string operationName(const std::string& method) {
  std::string op;
  for (std::size_t i = 0; i < method.size(); ++i) {
    char c = method[i];
    op += i == 0 ? text::asciiUpper(c) : text::asciiLower(c);
  }
  return op;
}

// Gives a text such as: Get "address": timed out. The cause comes last, after a colon and a space,
// and timedOut relies on that.
Error requestError(const std::string& method, const std::string& url, const std::string& cause) {
  return Error(operationName(method) + " " + quoteText(redactUrl(url)) + ": " + cause);
}

// The other 3xx codes, such as 304, are no redirects to follow and go back to the caller as
// responses.
bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The standard reason phrase for a status code, empty for codes without one.
std::string standardReasonPhrase(int status) {
  // Fills in where a reply brings no phrase of its own, as with HTTP/2, which has none.
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Large";
    case 414: return "Request URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Requested Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

// CR and LF count too, so a line may be handed over with its ending still on.
bool isFieldSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// The first field of the name wins, in any case of letters. A missing field and an empty one look
// the same, which suits Do: neither gives an address to follow.
std::string headerValue(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [field, value] : headers) {
    if (text::equalAsciiFold(field, name)) return value;
  }
  return "";
}

std::optional<std::pair<std::string, std::string>> headerField(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string name(line.substr(0, colon));
  if (!isToken(name)) return std::nullopt;  // a status line, or a folded line's rest
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && isFieldSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && isFieldSpace(value.back())) value.remove_suffix(1);
  return std::make_pair(name, std::string(value));
}

// Returned as it is, without the request's name, so that a caller can tell giving up from a
// failure.
const Error errAbandoned("abandoned");

// Compares the end of the message, where requestError puts the cause. The colon belongs to what is
// compared, so a bare "timed out" does not count.
bool timedOut(const Error& error) {
  constexpr std::string_view kCause = ": timed out";
  const std::string& m = error.message();
  return m.size() >= kCause.size() &&
         m.compare(m.size() - kCause.size(), kCause.size(), kCause) == 0;
}

struct HttpClient::Impl {
  // Held by reference, so the Env must outlive the client.
  Env& env;
  std::chrono::milliseconds timeout;
  AbandonCheck abandon;
  std::unique_ptr<HttpTransport> transport;
};

// Without a check of its own, the client gives up when the Env has an interrupt pending.
HttpClient::HttpClient(Env& env, std::chrono::milliseconds timeout)
    : HttpClient(env, timeout, [&env] { return env.InterruptPending(); }) {}

// The values fill Impl in the order of its members, so the two must stay in step. The one
// transport made here serves every hop of every request.
HttpClient::HttpClient(Env& env, std::chrono::milliseconds timeout, AbandonCheck abandon)
    : impl_(new Impl{env, timeout, std::move(abandon), env.NewHttpTransport()}) {}

// Defined after Impl, since destroying it needs the complete type.
HttpClient::~HttpClient() = default;

// Checks the whole request before anything is sent, then makes one exchange per turn of the loop
// until a reply is no redirect to follow. Each hop gets its own headers, proxy and remaining time.
// A reply with an error status such as 404 is still a result; an error means that no final reply
// was had.
Result<HttpResponse> HttpClient::Do(const HttpRequest& request, std::size_t bodyCap) {
  Clock& clock = impl_->env.clock();
  // One deadline for all hops together: if the first takes 12 of 30 seconds, the rest share 18.
  // The steady clock keeps changes of the system's time out of it.
  const text::Time deadline = clock.Steady() + impl_->timeout;
  Result<HttpResponse> result;
  const std::string& method = request.method;
  // Every error names the request as the caller made it, however far the redirects went.
  auto fail = [&](const std::string& cause) {
    result.error = requestError(method, request.url, cause);
    return result;
  };
  if (!isToken(method)) return fail("invalid method");
  Result<Url> parsed = parseUrl(request.url);
  if (!parsed.ok()) return fail(parsed.error.message());

  // A later header replaces an earlier one of the same name, in the earlier one's place.
  HttpHeaders headers;
  for (const auto& [name, value] : request.headers) {
    if (!isToken(name)) return fail("invalid header field name " + quoteText(name));
    // The value is never shown: it may be a key.
    if (!isValidHeaderValue(value))
      return fail("invalid header field value for " + quoteText(name));
    bool replaced = false;
    // "X-A: 1", "B: 2", "x-a: 3" becomes "X-A: 3", "B: 2": the first spelling and place stay, the
    // last value counts.
    for (auto& h : headers) {
      if (text::equalAsciiFold(h.first, name)) {
        h.second = value;
        replaced = true;
      }
    }
    if (!replaced) headers.emplace_back(name, value);
  }

  const Url first = parsed.value;
  HttpHop hop{method, first, {}, request.body, std::nullopt};
  for (int redirects = 0;; ++redirects) {
    // Measured against the first address, not the previous hop's, so a chain of redirects cannot
    // carry the key away step by step.
    const bool keyed = mayCarryCredentials(first, hop.url);
    // Built anew from the full list for each hop, so an Authorization left out for one address can
    // return for a later one that may have it.
    hop.headers.clear();
    for (const auto& h : headers) {
      if (!keyed && text::equalAsciiFold(h.first, "Authorization")) continue;
      hop.headers.push_back(h);
    }
    // Chosen for each hop, since a redirect may lead to an address that needs another proxy or
    // none.
    Result<std::optional<Proxy>> proxy =
        proxyFor(hop.url, [this](const std::string& name) { return impl_->env.GetEnv(name); });
    if (!proxy.ok()) return fail(proxy.error.message());
    hop.proxy = proxy.value;
    const text::Duration left = deadline - clock.Steady();
    // Checked before the exchange, so the transport is handed a positive time.
    if (left <= text::Duration::zero()) return fail("timed out");
    // The check may be an empty function, and calling one would throw.
    if (impl_->abandon && impl_->abandon()) {
      result.error = errAbandoned;
      return result;
    }

    // The transport gets the check as well, so that it can give up in the middle of an exchange.
    HttpHopResult reply = impl_->transport->Exchange(hop, left, bodyCap, impl_->abandon);
    if (reply.abandoned) {
      result.error = errAbandoned;
      return result;
    }
    if (!reply.responded) return fail(reply.cause);
    const std::string location = headerValue(reply.headers, "Location");
    // A redirect status without a Location, or one the caller does not want followed, is returned
    // like any other response.
    if (request.followRedirects && isRedirect(reply.status) && !location.empty()) {
      if (redirects == kMaxRedirects) return fail("too many redirects");
      Result<Url> next = resolveUrl(hop.url, location);
      if (!next.ok()) return fail("bad redirect address: " + next.error.message());
      if (isDowngrade(hop.url, next.value)) return fail("redirect from https to http refused");
      // 303 says the request was handled: go on as a GET without body. Every other redirect
      // repeats the request, body and all, at the new address.
      if (reply.status == 303 && hop.method != "HEAD") {
        // The change lasts: if a 307 follows, it repeats the GET without a body, not the original
        // request.
        hop.method = "GET";
        hop.body.reset();
      }
      hop.url = next.value;
      continue;
    }

    HttpResponse& response = result.value;
    response.status = reply.status;
    std::string phrase = reply.reason.empty() ? standardReasonPhrase(reply.status) : reply.reason;
    // 404 without a phrase gives "404 Not Found"; a code without a standard phrase stays a bare
    // number, with no space after it.
    response.statusText = std::to_string(reply.status);
    if (!phrase.empty()) response.statusText += " " + phrase;
    response.headers = std::move(reply.headers);
    response.body = std::move(reply.body);
    // Speaks of the last hop, the one that was answered: false when a redirect made the header
    // drop out, even though the caller had set it.
    response.sentAuthorization =
        std::any_of(hop.headers.begin(), hop.headers.end(),
                    [](const auto& h) { return text::equalAsciiFold(h.first, "Authorization"); });
    return result;
  }
}

}  // namespace platform
