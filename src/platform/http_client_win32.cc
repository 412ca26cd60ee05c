// One HTTP hop through WinHTTP. The session handle lives as long as the client, and WinHTTP
// pools connections per session, so they are reused between exchanges. Redirects are ours
// (http_client.cc), so that Authorization follows the same rule as on the other platforms.
//
// WinHTTP's calls block. Rather than count on closing a request's handle from another thread to
// cut one short, each hop runs on a thread of its own while the caller waits for it, asking every
// kAbandonCheckPeriod whether it is abandoned. An abandoned hop is left to end by itself on its
// thread, which holds everything it uses; the caller goes on at once.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/http_transport.h"
#include "platform/probe_win32.h"
#include "platform/wide_win32.h"
#include "text/case.h"

namespace platform {

namespace {

// Owns one WinHTTP handle.
class WinHttpHandle {
 public:
  explicit WinHttpHandle(HINTERNET h = nullptr) : h_(h) {}
  ~WinHttpHandle() {
    if (h_) WinHttpCloseHandle(h_);
  }
  WinHttpHandle(const WinHttpHandle&) = delete;
  WinHttpHandle& operator=(const WinHttpHandle&) = delete;
  WinHttpHandle(WinHttpHandle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// Why a connection could not be made, in the words the other platforms use, from the socket's
// own error code.
std::string connectCause(int code) {
  switch (code) {
    case WSAECONNREFUSED: return "connection refused";
    case WSAENETUNREACH: return "network is unreachable";
    case WSAEHOSTUNREACH: return "no route to host";
    default: return "couldn't connect";
  }
}

// What WinHTTP told of one exchange through its status callback, and the key it holds back
// while a tunnel is opened.
struct Progress {
  DWORD received = 0;     // bytes of the reply that arrived
  DWORD secureFlags = 0;  // why the server's certificate was not accepted, if it was not
  // The request's Authorization line, taken out while WinHTTP asks a proxy for a tunnel: some
  // WinHTTPs (Wine's) copy every header of the request into the CONNECT, where the proxy would
  // read the key. Empty when the hop opens no tunnel.
  std::wstring tunnelledKey;
};

constexpr std::wstring_view kAuthorization = L"Authorization:";

void CALLBACK onStatus(HINTERNET request, DWORD_PTR context, DWORD status, LPVOID info,
                       DWORD length) {
  auto* progress = reinterpret_cast<Progress*>(context);
  if (!progress) return;
  // A new connection is made: the CONNECT, if any, goes out after CONNECTING and before
  // CONNECTED, and the request itself after CONNECTED. A kept connection makes neither, and the
  // request keeps its key throughout.
  if (status == WINHTTP_CALLBACK_STATUS_CONNECTING_TO_SERVER && !progress->tunnelledKey.empty()) {
    WinHttpAddRequestHeaders(request, kAuthorization.data(),
                             static_cast<DWORD>(kAuthorization.size()),
                             WINHTTP_ADDREQ_FLAG_REPLACE);
    return;
  }
  if (status == WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER && !progress->tunnelledKey.empty()) {
    WinHttpAddRequestHeaders(request, progress->tunnelledKey.c_str(),
                             static_cast<DWORD>(progress->tunnelledKey.size()),
                             WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
    return;
  }
  if (!info || length < sizeof(DWORD)) return;
  if (status == WINHTTP_CALLBACK_STATUS_RESPONSE_RECEIVED) {
    progress->received += *static_cast<DWORD*>(info);
  } else if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE) {
    progress->secureFlags |= *static_cast<DWORD*>(info);
  }
}

// Where the hop's connection goes: plain http to this computer goes to the address itself,
// so that no name is looked up (by the hosts file, a name server or the local network) for
// it. An https address keeps its name, which its certificate must match; no one else can
// read what goes there.
std::string connectHost(const HttpHop& hop) {
  if (hop.proxy || hop.url.scheme != "http") return hop.url.host;
  return loopbackAddress(hop.url.host).value_or(hop.url.host);
}

// Whether the code tells that nothing came in time.
bool timeoutCode(DWORD code) {
  return code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT;  // Wine passes WSAETIMEDOUT on
}

// The cause of a failed exchange, in the words the other platforms use.
std::string causeOf(DWORD code, const Progress& progress, bool viaProxy) {
  if (progress.secureFlags & ~WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR) {
    return "server certificate not trusted";
  }
  if (timeoutCode(code)) return "timed out";
  switch (code) {
    case WSAECONNREFUSED:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH: return (viaProxy ? "proxy: " : "") + connectCause(static_cast<int>(code));
    case WSAECONNRESET: return "connection reset";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return viaProxy ? "no such proxy host" : "no such host";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "connection reset";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return progress.received == 0 ? "server closed the connection without replying"
                                    : "malformed reply";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "TLS handshake failed";
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED: return "server asks for a client certificate";
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW: return "reply head too large";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID: return "server certificate not trusted";
    default: return "WinHTTP error " + std::to_string(code);
  }
}

int millisLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 1, 0x7fffffff));
}

std::wstring queryText(HINTERNET request, DWORD what) {
  DWORD bytes = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return L"";
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes,
                           WINHTTP_NO_HEADER_INDEX)) {
    return L"";
  }
  text.resize(bytes / sizeof(wchar_t));
  return text;
}

HINTERNET openSession(const std::optional<Proxy>& proxy);

// Why the hop failed on `code`, the error of the step that failed.
std::string failureCause(DWORD code, const HttpHop& hop, const Progress& progress,
                         std::chrono::steady_clock::time_point deadline) {
  bool viaProxy = hop.proxy.has_value();
  if (code == ERROR_WINHTTP_CANNOT_CONNECT) {
    // WinHTTP says only that it could not connect; another try tells why.
    const std::string host = viaProxy ? hop.proxy->host : connectHost(hop);
    int port = viaProxy ? hop.proxy->port : hop.url.port;
    return (viaProxy ? "proxy: " : "") + connectCause(probeConnect(host, port, deadline));
  }
  if (code == ERROR_WINHTTP_SECURE_CHANNEL_ERROR && !viaProxy && hop.url.scheme == "https" &&
      probeUntrustedCertificate(hop.url.host, hop.url.port, deadline)) {
    // Where WinHTTP reports a certificate it does not trust as a failed handshake (Wine
    // does), a handshake of our own and a look at the certificate tell the two apart.
    return "server certificate not trusted";
  }
  return causeOf(code, progress, viaProxy);
}

// The request on `connection`, its options set; null where WinHTTP cannot open it.
WinHttpHandle openRequest(HINTERNET connection, const HttpHop& hop, Progress& progress) {
  DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  if (hop.url.scheme == "https") flags |= WINHTTP_FLAG_SECURE;
  WinHttpHandle request(
      WinHttpOpenRequest(connection, widen(hop.method).c_str(), widen(hop.url.target).c_str(),
                         nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) return request;

  DWORD disable = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);
  // Asks for gzip and unpacks it (Windows 8.1 and later). Where WinHTTP cannot (Wine), the
  // option fails and nothing is asked for, so replies come unpacked all the same.
  DWORD decompress = WINHTTP_DECOMPRESSION_FLAG_ALL;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DECOMPRESSION, &decompress, sizeof decompress);
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&progress);
  WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
  WinHttpSetStatusCallback(request.get(), onStatus,
                           WINHTTP_CALLBACK_FLAG_RECEIVE_RESPONSE |
                               WINHTTP_CALLBACK_FLAG_SECURE_FAILURE |
                               WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER,
                           0);

  if (hop.proxy) {
    if (!hop.proxy->user.empty() || !hop.proxy->password.empty()) {
      std::wstring user = widen(hop.proxy->user);
      std::wstring password = widen(hop.proxy->password);
      WinHttpSetOption(request.get(), WINHTTP_OPTION_PROXY_USERNAME, user.data(),
                       static_cast<DWORD>(user.size()));
      WinHttpSetOption(request.get(), WINHTTP_OPTION_PROXY_PASSWORD, password.data(),
                       static_cast<DWORD>(password.size()));
    }
  }
  return request;
}

// WinHTTP's limits are per step; each step gets what is left of the whole.
void limitStep(HINTERNET request, std::chrono::steady_clock::time_point deadline) {
  int left = millisLeft(deadline);
  WinHttpSetTimeouts(request, left, left, left, left);
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &left, sizeof left);
}

// Sends the head and the body and waits for the reply's head; the error of the step that
// failed, if one did.
std::optional<DWORD> sendRequest(HINTERNET request, const HttpHop& hop, Progress& progress,
                                 std::chrono::steady_clock::time_point deadline) {
  HttpHeaders headers = hop.headers;
  // The Host of a name that the connection skips (connectHost) is the name as written.
  if (connectHost(hop) != hop.url.host) headers.emplace_back("Host", hop.url.hostHeader());
  const bool tunnel = hop.proxy && hop.url.scheme == "https";
  for (const auto& [name, value] : headers) {
    std::wstring line = widen(name + ": " + value);
    if (!WinHttpAddRequestHeaders(request, line.c_str(), static_cast<DWORD>(line.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return GetLastError();
    }
    if (tunnel && text::equalAsciiFold(name, "Authorization")) progress.tunnelledKey = line;
  }
  limitStep(request, deadline);
  void* data = hop.body ? const_cast<char*>(hop.body->data()) : WINHTTP_NO_REQUEST_DATA;
  DWORD length = hop.body ? static_cast<DWORD>(hop.body->size()) : 0;
  if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, length, length, 0)) {
    return GetLastError();
  }
  limitStep(request, deadline);
  if (!WinHttpReceiveResponse(request, nullptr)) return GetLastError();
  return std::nullopt;
}

// The status, its reason and the header fields of the reply that has come.
void readStatus(HINTERNET request, HttpHopResult& result) {
  DWORD status = 0;
  DWORD size = sizeof status;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  result.responded = true;
  result.status = static_cast<int>(status);
  result.reason = narrow(queryText(request, WINHTTP_QUERY_STATUS_TEXT));
  while (!result.reason.empty() && result.reason.back() == ' ') result.reason.pop_back();
  // The head as sent, one line each: the status line, then the header fields.
  const std::string head = narrow(queryText(request, WINHTTP_QUERY_RAW_HEADERS_CRLF));
  for (std::size_t start = 0; start < head.size();) {
    std::size_t end = head.find('\n', start);
    if (end == std::string::npos) end = head.size();
    if (auto field = headerField(std::string_view(head).substr(start, end - start))) {
      result.headers.push_back(std::move(*field));
    }
    start = end + 1;
  }
}

// The body up to the cap; a failure or the deadline ends it where it is. Only what has
// arrived is read, so a slow body does not hold the call past the deadline.
std::string readBody(HINTERNET request, std::chrono::steady_clock::time_point deadline,
                     std::size_t bodyCap) {
  std::string body;
  std::string buffer;
  while (body.size() < bodyCap) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    int receive = millisLeft(deadline);
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available) || available == 0) break;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(available, bodyCap - body.size()));
    buffer.resize(want);
    DWORD got = 0;
    if (!WinHttpReadData(request, buffer.data(), want, &got) || got == 0) break;
    body.append(buffer.data(), got);
  }
  return body;
}

// One hop on the calling thread. `pooled` is the session of kept connections for a hop without
// a body; a hop with a body opens a session of its own.
HttpHopResult exchangeNow(const HttpHop& hop, HINTERNET pooled,
                          std::chrono::steady_clock::time_point deadline, std::size_t bodyCap) {
  HttpHopResult result;
  Progress progress;
  auto fail = [&](DWORD code) {
    result.cause = failureCause(code, hop, progress, deadline);
    result.timedOut = timeoutCode(code);
    return result;
  };
  if (hop.proxy && hop.proxy->scheme != "http") {
    result.cause = "unsupported proxy scheme \"" + hop.proxy->scheme + "\"";
    return result;
  }
  // A body goes out on a connection of its own: WinHTTP keeps connections per session, and a
  // session of its own has none kept and closes the one it opens when the exchange ends. So
  // no kept connection that the server closed meanwhile can make the body go out twice.
  WinHttpHandle own(hop.body ? openSession(hop.proxy) : nullptr);
  HINTERNET session = hop.body ? own.get() : pooled;
  if (!session) return fail(GetLastError());
  WinHttpHandle connection(WinHttpConnect(session, widen(connectHost(hop)).c_str(),
                                          static_cast<INTERNET_PORT>(hop.url.port), 0));
  if (!connection) return fail(GetLastError());
  WinHttpHandle request = openRequest(connection.get(), hop, progress);
  if (!request) return fail(GetLastError());

  if (auto error = sendRequest(request.get(), hop, progress, deadline)) return fail(*error);
  readStatus(request.get(), result);
  result.body = readBody(request.get(), deadline, bodyCap);
  return result;
}

// "host:port" of the proxy, or empty for direct connections.
std::string proxyName(const std::optional<Proxy>& proxy) {
  return proxy ? proxy->address().substr(proxy->scheme.size() + 3) : "";
}

HINTERNET openSession(const std::optional<Proxy>& proxy) {
  std::wstring name = widen(proxyName(proxy));
  return proxy ? WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(),
                             WINHTTP_NO_PROXY_BYPASS, 0)
               : WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0);
}

// A hop handed to its thread: everything the thread touches, kept alive by whichever of the two
// sides ends last.
struct Job {
  HttpHop hop;
  HINTERNET pooled = nullptr;
  std::chrono::steady_clock::time_point deadline;
  std::size_t bodyCap = 0;
  HttpHopResult result;
  HANDLE done = nullptr;  // set when `result` is complete
  ~Job() {
    if (done) CloseHandle(done);
  }
};

class WinHttpTransport : public HttpTransport {
 public:
  HttpHopResult Exchange(const HttpHop& hop, text::Duration left, std::size_t bodyCap,
                         const std::function<bool()>& abandon) override {
    // Within the hop the time left is counted down on the system's steady clock: the hop's
    // thread may outlive the client, and with it the Env that measured what was left.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(left);
    HINTERNET pooled = hop.body ? nullptr : sessionFor(hop.proxy);
    if (!abandon) return exchangeNow(hop, pooled, deadline, bodyCap);
    auto job = std::make_shared<Job>();
    job->hop = hop;
    job->pooled = pooled;
    job->deadline = deadline;
    job->bodyCap = bodyCap;
    job->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!job->done) return exchangeNow(hop, pooled, deadline, bodyCap);
    std::thread worker([job] {
      job->result = exchangeNow(job->hop, job->pooled, job->deadline, job->bodyCap);
      SetEvent(job->done);
    });
    const auto period = static_cast<DWORD>(kAbandonCheckPeriod.count());
    while (WaitForSingleObject(job->done, period) == WAIT_TIMEOUT) {
      if (abandon()) {
        // The thread ends by itself, at the hop's time limit at the latest.
        worker.detach();
        HttpHopResult abandoned;
        abandoned.abandoned = true;
        return abandoned;
      }
    }
    // The thread has all but ended: wait for it, so that no thread is still ending itself when
    // the process ends.
    worker.join();
    return std::move(job->result);
  }

 private:
  // The session for direct connections or for one proxy ("host:port"); made when first needed.
  // WinHTTP pools connections per session.
  HINTERNET sessionFor(const std::optional<Proxy>& proxy) {
    std::string key = proxyName(proxy);
    auto found = sessions_.find(key);
    if (found != sessions_.end()) return found->second.get();
    HINTERNET session = openSession(proxy);
    if (session) sessions_.emplace(key, WinHttpHandle(session));
    return session;
  }

  std::map<std::string, WinHttpHandle> sessions_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport() { return std::make_unique<WinHttpTransport>(); }

}  // namespace platform
