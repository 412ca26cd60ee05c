#include "platform/probe_win32.h"

#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <algorithm>
#include <string>

#include "platform/wide_win32.h"

namespace platform {

namespace {

// Winsock for the length of one probe.
class NetStartup {
 public:
  NetStartup() { ok_ = WSAStartup(MAKEWORD(2, 2), &data_) == 0; }
  ~NetStartup() {
    if (ok_) WSACleanup();
  }
  NetStartup(const NetStartup&) = delete;
  NetStartup& operator=(const NetStartup&) = delete;
  bool ok() const { return ok_; }

 private:
  WSADATA data_;
  bool ok_;
};

// Owns one socket.
class Socket {
 public:
  Socket() = default;
  ~Socket() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET get() const { return s_; }
  void reset(SOCKET s) { s_ = s; }

 private:
  SOCKET s_ = INVALID_SOCKET;
};

// What is left of the deadline, at least 1 ms and at most a few seconds: a probe only names the
// cause of a failure that has already happened.
DWORD probeMillis(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<DWORD>(std::clamp<long long>(left.count(), 1, 3000));
}

// Connects `s` to host:port; the socket error, 0 once connected (or when no answer came in time,
// which `connected` tells apart).
int connectTo(Socket& s, const std::string& host, int port,
              std::chrono::steady_clock::time_point deadline, bool& connected) {
  connected = false;
  ADDRINFOW hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  ADDRINFOW* found = nullptr;
  if (GetAddrInfoW(widen(host).c_str(), std::to_wstring(port).c_str(), &hints, &found) != 0 ||
      !found) {
    return 0;
  }
  int code = 0;
  s.reset(socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP));
  if (s.get() != INVALID_SOCKET) {
    u_long on = 1;
    // FIONBIO's bits as the long that ioctlsocket takes (its top bit is set).
    ioctlsocket(s.get(), static_cast<long>(FIONBIO), &on);
    code = connect(s.get(), found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0
               ? 0
               : WSAGetLastError();
    if (code == 0) {
      connected = true;
    } else if (code == WSAEWOULDBLOCK) {
      // Windows tries a refused connection again for about two seconds before it says so.
      code = 0;
      DWORD ms = probeMillis(deadline);
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s.get(), &writable);
      FD_SET(s.get(), &failed);
      timeval tv{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
      if (select(0, nullptr, &writable, &failed, &tv) > 0) {
        int error = 0;
        int size = sizeof error;
        getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
        code = error;
        connected = error == 0;
      }
    }
  }
  FreeAddrInfoW(found);
  return code;
}

// Schannel's handles for one handshake.
class TlsSession {
 public:
  ~TlsSession() {
    if (haveContext_) DeleteSecurityContext(&context_);
    if (haveCredentials_) FreeCredentialsHandle(&credentials_);
  }
  TlsSession() = default;
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  // Shakes hands over `s`, checking nothing: the certificate is looked at afterwards.
  bool handshake(SOCKET s, const std::wstring& host) {
    SCHANNEL_CRED settings{};
    settings.dwVersion = SCHANNEL_CRED_VERSION;
    settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp expiry;
    wchar_t package[] = UNISP_NAME_W;
    if (AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &settings,
                                  nullptr, nullptr, &credentials_, &expiry) != SEC_E_OK) {
      return false;
    }
    haveCredentials_ = true;
    const DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                         ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION;
    std::wstring target = host;
    std::string in;  // what the server sent that Schannel has not taken yet
    for (;;) {
      SecBuffer inBuffers[2] = {{static_cast<ULONG>(in.size()), SECBUFFER_TOKEN, in.data()},
                                {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc inDesc{SECBUFFER_VERSION, 2, inBuffers};
      SecBuffer outBuffer{0, SECBUFFER_TOKEN, nullptr};
      SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &outBuffer};
      ULONG got = 0;
      SECURITY_STATUS status = InitializeSecurityContextW(
          &credentials_, haveContext_ ? &context_ : nullptr, target.data(), wanted, 0, 0,
          haveContext_ ? &inDesc : nullptr, 0, haveContext_ ? nullptr : &context_, &outDesc, &got,
          &expiry);
      if (!haveContext_ && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) {
        haveContext_ = true;
      }
      if (outBuffer.pvBuffer) {
        bool sent = sendAll(s, static_cast<const char*>(outBuffer.pvBuffer), outBuffer.cbBuffer);
        FreeContextBuffer(outBuffer.pvBuffer);
        if (!sent) return false;
      }
      if (status == SEC_E_OK) return true;
      if (status == SEC_I_CONTINUE_NEEDED) {
        if (inBuffers[1].BufferType == SECBUFFER_EXTRA) {
          in.erase(0, in.size() - inBuffers[1].cbBuffer);
        } else {
          in.clear();
        }
        if (!in.empty()) continue;
      } else if (status != SEC_E_INCOMPLETE_MESSAGE) {
        return false;
      }
      char chunk[16384];
      int n = recv(s, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      in.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Whether the system trusts the server's certificate for `host`, as WinHTTP checks it.
  bool certificateTrusted(const std::wstring& host) {
    PCCERT_CONTEXT certificate = nullptr;
    if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) !=
            SEC_E_OK ||
        !certificate) {
      return true;  // nothing to judge by
    }
    bool trusted = false;
    char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverAuth};
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara,
                                0, nullptr, &chain)) {
      std::wstring name = host;
      HTTPSPolicyCallbackData server{};
      server.cbStruct = sizeof server;
      server.dwAuthType = AUTHTYPE_SERVER;
      server.pwszServerName = name.data();
      CERT_CHAIN_POLICY_PARA policy{};
      policy.cbSize = sizeof policy;
      policy.pvExtraPolicyPara = &server;
      CERT_CHAIN_POLICY_STATUS verdict{};
      verdict.cbSize = sizeof verdict;
      trusted = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &verdict) &&
                verdict.dwError == 0;
      CertFreeCertificateChain(chain);
    }
    CertFreeCertificateContext(certificate);
    return trusted;
  }

 private:
  static bool sendAll(SOCKET s, const char* data, ULONG size) {
    while (size > 0) {
      int n = send(s, data, static_cast<int>(size), 0);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<ULONG>(n);
    }
    return true;
  }

  CredHandle credentials_{};
  CtxtHandle context_{};
  bool haveCredentials_ = false;
  bool haveContext_ = false;
};

}  // namespace

int probeConnect(const std::string& host, int port,
                 std::chrono::steady_clock::time_point deadline) {
  NetStartup net;
  if (!net.ok()) return 0;
  Socket s;
  bool connected = false;
  return connectTo(s, host, port, deadline, connected);
}

bool probeUntrustedCertificate(const std::string& host, int port,
                               std::chrono::steady_clock::time_point deadline) {
  NetStartup net;
  if (!net.ok()) return false;
  Socket s;
  bool connected = false;
  connectTo(s, host, port, deadline, connected);
  if (!connected) return false;
  u_long off = 0;
  ioctlsocket(s.get(), static_cast<long>(FIONBIO), &off);
  DWORD ms = probeMillis(deadline);
  setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  setsockopt(s.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  TlsSession tls;
  std::wstring name = widen(host);
  return tls.handshake(s.get(), name) && !tls.certificateTrusted(name);
}

}  // namespace platform
