// One HTTP hop through libcurl. One easy handle and one multi handle per client, so that libcurl
// keeps the connections open for the next exchange. The multi handle lets the hop wait in steps
// of kAbandonCheckPeriod and ask between them whether it is abandoned.
#include <curl/curl.h>

#include <cerrno>
#include <mutex>

#include "platform/http_transport.h"
#include "text/ascii.h"
#include "text/case.h"

namespace platform {

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && text::equalAsciiFold(s.substr(0, prefix.size()), prefix);
}

std::string_view trimLine(std::string_view s) {
  while (!s.empty() &&
         (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// What one perform collected through libcurl's callbacks.
struct Collected {
  std::size_t cap = 0;
  bool capped = false;
  bool headComplete = false;
  int status = 0;
  std::string reason;
  HttpHeaders headers;
  std::string body;
};

// Headers arrive line by line, for every reply in turn (1xx ones included): keep the last
// status line and the header fields of that same reply.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* c = static_cast<Collected*>(user);
  std::string_view line(data, size * count);
  if (startsWithIgnoreCase(line, "HTTP/")) {
    c->headComplete = false;
    c->headers.clear();
    c->reason.clear();
    c->status = 0;
    std::string_view rest = trimLine(line);
    std::size_t sp = rest.find(' ');
    rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
    int code = 0;
    std::size_t i = 0;
    while (i < rest.size() && i < 3 && text::isDigit(rest[i])) code = code * 10 + (rest[i++] - '0');
    c->status = code;
    c->reason = std::string(trimLine(rest.substr(i)));
  } else if (trimLine(line).empty()) {
    if (c->status >= 200 || c->status == 101) c->headComplete = true;
  } else if (auto field = headerField(line)) {
    c->headers.push_back(std::move(*field));
  }
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* c = static_cast<Collected*>(user);
  std::size_t n = size * count;
  std::size_t room = c->cap - c->body.size();
  if (n > room) {
    c->body.append(data, room);
    c->capped = true;
    return 0;  // stop reading: libcurl ends the transfer and drops the connection
  }
  c->body.append(data, n);
  return n;
}

std::string causeOf(CURLcode code, long osErrno, bool viaProxy) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return "no such host";
    case CURLE_COULDNT_RESOLVE_PROXY: return "no such proxy host";
    case CURLE_COULDNT_CONNECT: {
      std::string what = osErrno == ECONNREFUSED   ? "connection refused"
                         : osErrno == ENETUNREACH  ? "network is unreachable"
                         : osErrno == EHOSTUNREACH ? "no route to host"
                                                   : "couldn't connect";
      return viaProxy ? "proxy: " + what : what;
    }
    case CURLE_OPERATION_TIMEDOUT: return "timed out";
    case CURLE_SSL_CONNECT_ERROR: return "TLS handshake failed";
    case CURLE_PEER_FAILED_VERIFICATION: return "server certificate not trusted";
    case CURLE_SSL_CACERT_BADFILE: return "can't read the trusted certificates";
    case CURLE_GOT_NOTHING: return "server closed the connection without replying";
    case CURLE_SEND_ERROR:
      return osErrno == ECONNRESET ? "connection reset" : "connection lost while sending";
    case CURLE_RECV_ERROR:
      return osErrno == ECONNRESET ? "connection reset" : "connection lost while receiving";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:  // our scheme check comes first: this is a non-HTTP reply
      return "malformed reply";
    case CURLE_BAD_CONTENT_ENCODING: return "bad content encoding";
    case CURLE_PROXY: return "proxy refused the connection";
    default: {
      std::string cause = curl_easy_strerror(code);
      if (!cause.empty()) cause[0] = text::asciiLower(cause[0]);
      return cause;
    }
  }
}

class CurlTransport : public HttpTransport {
 public:
  CurlTransport() {
    initCurlOnce();
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
  }
  ~CurlTransport() override {
    if (multi_) curl_multi_cleanup(multi_);
    if (easy_) curl_easy_cleanup(easy_);
  }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  HttpHopResult Exchange(const HttpHop& hop, text::Duration timeLeft, std::size_t bodyCap,
                         const std::function<bool()>& abandon) override {
    HttpHopResult result;
    if (!easy_ || !multi_) {
      result.cause = "HTTP library unavailable";
      return result;
    }
    // A reset keeps the open connections; every option is set afresh below.
    curl_easy_reset(easy_);
    Collected collected;
    collected.cap = bodyCap;
    openConnection(hop, timeLeft);
    struct curl_slist* headers = setRequest(hop);
    collectInto(collected);

    CURLcode code = perform(abandon, result.abandoned);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    curl_easy_setopt(easy_, CURLOPT_RESOLVE, nullptr);
    curl_slist_free_all(resolve_);
    resolve_ = nullptr;
    if (result.abandoned) return result;
    readReply(hop, code, collected, result);
    return result;
  }

 private:
  // Where the hop goes, through which proxy, and how long it may take. libcurl keeps copies
  // of the texts it is given (not of the lists).
  void openConnection(const HttpHop& hop, text::Duration timeLeft) {
    std::string url = hop.url.text();
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);

    // The proxy is ours to choose: libcurl reads no environment variable of its own.
    std::string proxy = hop.proxy ? hop.proxy->address() : "";
    curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy_, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // This computer's name goes straight to its address: whatever answers a lookup of it (a
    // hosts file, a name server) never sees the request.
    const std::optional<std::string> address = loopbackAddress(hop.url.host);
    if (!hop.proxy && address && *address != hop.url.host) {
      const std::string entry = hop.url.host + ":" + std::to_string(hop.url.port) + ":" + *address;
      resolve_ = curl_slist_append(nullptr, entry.c_str());
      curl_easy_setopt(easy_, CURLOPT_RESOLVE, resolve_);
    }
    if (hop.proxy && (!hop.proxy->user.empty() || !hop.proxy->password.empty())) {
      curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, hop.proxy->user.c_str());
      curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, hop.proxy->password.c_str());
    }

    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timeLeft);
    long ms = left.count() < 1 ? 1L : static_cast<long>(left.count());
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, ms);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, ms);
  }

  // The method, the header fields and the body to send. Returns the header list, which the
  // caller frees once the transfer is over.
  struct curl_slist* setRequest(const HttpHop& hop) {
    struct curl_slist* headers = nullptr;
    bool hasContentType = false;
    for (const auto& [name, value] : hop.headers) {
      // "Name;" is libcurl's way to send a header with an empty value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      headers = curl_slist_append(headers, line.c_str());
      if (startsWithIgnoreCase(name, "content-type") && name.size() == 12) hasContentType = true;
    }
    // No "Expect: 100-continue" before a body, and no form type that the caller did not ask for.
    headers = curl_slist_append(headers, "Expect:");
    if (!hasContentType) headers = curl_slist_append(headers, "Content-Type:");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);

    if (hop.body) {
      // libcurl sends a request again by itself when a kept connection closes before any reply;
      // a body (the tracks) must go out only once, so it never takes a kept connection.
      curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(hop.body->size()));
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, hop.body->data());
      if (hop.method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    } else if (hop.method == "HEAD") {
      curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
      if (hop.method != "GET") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
    return headers;
  }

  // The reply's status line, header fields and body go to `collected` as they arrive.
  void collectInto(Collected& collected) {
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &collected);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &collected);
  }

  // The reply as collected, or why none came.
  void readReply(const HttpHop& hop, CURLcode code, Collected& collected, HttpHopResult& result) {
    // Once the head has come, whatever cut the body short (the cap, the time limit, a lost
    // connection) leaves a reply with the body read so far.
    if (code == CURLE_OK || collected.headComplete) {
      result.responded = true;
      result.status = collected.status;
      result.reason = std::move(collected.reason);
      result.headers = std::move(collected.headers);
      result.body = std::move(collected.body);
      return;
    }
    long osErrno = 0;
    curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
    long connectCode = 0;
    curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (hop.proxy && connectCode >= 300) {
      result.cause = "proxy refused the connection (status " + std::to_string(connectCode) + ")";
    } else {
      result.cause = causeOf(code, osErrno, hop.proxy.has_value());
    }
  }

  // Runs the transfer to its end, or until `abandon` says so (`abandoned` is then set; the
  // connection is dropped with the transfer).
  CURLcode perform(const std::function<bool()>& abandon, bool& abandoned) {
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode code = CURLE_FAILED_INIT;
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
      if (running == 0) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
          if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
            code = message->data.result;
          }
        }
        break;
      }
      if (abandon && abandon()) {
        abandoned = true;
        break;
      }
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(kAbandonCheckPeriod.count()), nullptr);
    }
    curl_multi_remove_handle(multi_, easy_);
    return code;
  }

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  struct curl_slist* resolve_ = nullptr;  // the hop's CURLOPT_RESOLVE, while it runs
};

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace platform
