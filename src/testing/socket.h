#pragma once

// The few socket calls that differ between Winsock and POSIX, for the test server and the tests'
// own bare clients.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstddef>

namespace testing_support {

#ifdef _WIN32
using Socket = SOCKET;
inline const Socket kNoSocket = INVALID_SOCKET;
inline void closeSocket(Socket s) { closesocket(s); }
inline bool wouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }
inline void setNonBlocking(Socket s) {
  u_long on = 1;
  ioctlsocket(s, static_cast<long>(FIONBIO), &on);  // its bits, as the long the call takes
}
inline int selectOn(Socket, fd_set* r, fd_set* w, timeval* tv) {
  return select(0, r, w, nullptr, tv);
}
inline int sendSome(Socket s, const char* p, std::size_t n) {
  return send(s, p, static_cast<int>(n > 65536 ? 65536 : n), 0);
}
// Winsock, started for as long as this lives (starts and cleanups nest).
struct NetStartup {
  NetStartup() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~NetStartup() { WSACleanup(); }
  NetStartup(const NetStartup&) = delete;
  NetStartup& operator=(const NetStartup&) = delete;
};
#else
using Socket = int;
inline const Socket kNoSocket = -1;
inline void closeSocket(Socket s) { close(s); }
inline bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
inline void setNonBlocking(Socket s) { fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK); }
inline int selectOn(Socket s, fd_set* r, fd_set* w, timeval* tv) {
  return select(s + 1, r, w, nullptr, tv);
}
inline int sendSome(Socket s, const char* p, std::size_t n) {
  return static_cast<int>(send(s, p, n, MSG_NOSIGNAL));
}
// Nothing to start on POSIX.
struct NetStartup {
  NetStartup() {}
};
#endif

// A port of 127.0.0.1 held bound and never listened on: a connection to it is refused, and no
// other program can take the port while this lives (a port merely freed can be handed to a test
// running beside, which may answer on it).
class RefusingPort {
 public:
  RefusingPort() {
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (socket_ != kNoSocket &&
        bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~RefusingPort() {
    if (socket_ != kNoSocket) closeSocket(socket_);
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return port_; }

 private:
  NetStartup net_;
  Socket socket_ = kNoSocket;
  int port_ = 0;
};

}  // namespace testing_support
