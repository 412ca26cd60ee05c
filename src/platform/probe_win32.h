#pragma once

#include <chrono>
#include <string>

namespace platform {

// Second looks at a server that WinHTTP could not reach, so that the cause reads as the other
// platforms word it. Neither sends a request: one connects, the other shakes hands over TLS.
// Windows builds only.

// The socket error of connecting to host:port once more (WSAECONNREFUSED, …), 0 when it connects
// or the answer does not come within a few seconds (or by the deadline).
int probeConnect(const std::string& host, int port, std::chrono::steady_clock::time_point deadline);

// Whether a TLS handshake with host:port completes but the server's certificate is not trusted
// for `host` by the system, as WinHTTP checks it.
bool probeUntrustedCertificate(const std::string& host, int port,
                               std::chrono::steady_clock::time_point deadline);

}  // namespace platform
