/*
 * Runs a small HTTP/1.x server on the loopback address for tests. One thread accepts connections
 * and gives each its own thread, which reads a request into a buffer, records it, asks the handler
 * for a Reply and sends that, going round again while the connection is kept. Separate mutexes
 * guard the record, the handler and the thread list, so a slow handler does not block a test that
 * reads the record. The `stopping` flag ends the loops and `stopCv` wakes threads that sleep or
 * hang. The destructor sets both going, then joins the accepting thread before the connection
 * threads.
 */
#include "testing/http_server.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/env.h"
#include "testing/socket.h"
#include "text/case.h"

namespace testing_support {

namespace {

// Every socket is non-blocking and every wait is a short select(), so a stopping server never
// stays stuck in a call.
constexpr auto kPoll = std::chrono::milliseconds(20);

// Waits up to one poll interval for the socket to be readable (or writable).
bool ready(Socket s, bool forWriting) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // Built anew on each call because select() may change the time it is given; 20 ms becomes 20000
  // microseconds.
  timeval tv{0, static_cast<long>(std::chrono::microseconds(kPoll).count())};
  int n = forWriting ? selectOn(s, nullptr, &set, &tv) : selectOn(s, &set, nullptr, &tv);
  // A timeout and an error both count as not ready, so a caller's loop comes round and looks at
  // `stopping` again.
  return n > 0;
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool hasHeader(const std::vector<std::pair<std::string, std::string>>& headers,
               const std::string& name) {
  for (const auto& h : headers) {
    if (text::equalAsciiFold(h.first, name)) return true;
  }
  return false;
}

// Splits the head (request line and headers, without the blank line) into `request`.
bool parseHead(const std::string& head, RecordedRequest& request) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // With `<=` an empty head still yields one empty line, which then fails as a request line for
  // want of a space.
  while (start <= head.size()) {
    std::size_t end = head.find('\n', start);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(start, end - start);
    // Lines may end in "\r\n" or a bare "\n"; both come out the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  if (lines.empty()) return false;
  const std::string& first = lines[0];
  std::size_t sp1 = first.find(' ');
  std::size_t sp2 = first.rfind(' ');
  // The target is all that lies between the first and the last space, so "GET /a b HTTP/1.1" gives
  // "/a b". A line with one space, such as "GET /", is refused.
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  request.method = first.substr(0, sp1);
  request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  request.version = first.substr(sp2 + 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::size_t colon = lines[i].find(':');
    // One header line without a colon fails the whole request; serve() then ends the connection
    // without a reply or a record.
    if (colon == std::string::npos) return false;
    request.headers.emplace_back(lines[i].substr(0, colon), trim(lines[i].substr(colon + 1)));
  }
  return true;
}

// Decodes a chunked body that starts at `from`; returns the offset just past it, or npos when
// more bytes are needed.
std::size_t parseChunked(const std::string& buf, std::size_t from, std::string& body) {
  std::size_t pos = from;
  // The caller starts over from the same offset each time more bytes arrive, so what an earlier
  // try decoded must go or it would appear twice.
  body.clear();
  for (;;) {
    std::size_t eol = buf.find("\r\n", pos);
    if (eol == std::string::npos) return std::string::npos;
    // strtoul stops at the first character that is no hex digit, so a chunk extension is passed
    // over: "6;ext=1" gives 6.
    std::size_t size = std::strtoul(buf.substr(pos, eol - pos).c_str(), nullptr, 16);
    pos = eol + 2;
    if (size == 0) {
      // Trailer lines up to an empty one.
      for (;;) {
        std::size_t end = buf.find("\r\n", pos);
        if (end == std::string::npos) return std::string::npos;
        bool empty = end == pos;
        pos = end + 2;
        if (empty) return pos;
      }
    }
    // The two extra bytes are the line end after the data. For "5\r\nhello\r\n" at offset 0, `pos`
    // is 3 and 10 bytes must be there before the chunk is taken.
    if (buf.size() < pos + size + 2) return std::string::npos;
    body.append(buf, pos, size);
    pos += size + 2;
  }
}

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& h : headers) {
    if (text::equalAsciiFold(h.first, name)) return h.second;
  }
  return std::nullopt;
}

struct HttpServer::Impl {
  // Declared first, so it is set up before the other members and outlives them.
  NetStartup net;
  Handler handler;
  Socket listener = kNoSocket;
  int port = 0;

  // Atomic because the loops read it without a lock; it is still set under `stopMutex`, for the
  // sake of the waits on `stopCv`.
  std::atomic<bool> stopping{false};
  std::mutex stopMutex;
  std::condition_variable stopCv;

  mutable std::mutex recordMutex;
  mutable std::condition_variable recorded;
  std::vector<RecordedRequest> requests;
  int connections = 0;

  // Held while the handler runs, so handlers may change captured state without a lock of their
  // own. A handler must not call SetHandler, which takes the same mutex.
  std::mutex handlerMutex;
  std::thread acceptThread;
  // One thread per connection; finished ones are joined as new connections come.
  struct Connection {
    std::thread thread;
    // On the heap because the thread writes it while the vector may move its Connection elsewhere.
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex threadsMutex;
  std::vector<Connection> connectionThreads;

  // Sleeps for `d` unless the server stops first; false when it stopped.
  bool pause(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lock(stopMutex);
    // wait_for gives the predicate's last value, so a stop that came before the call ends the
    // pause at once.
    return !stopCv.wait_for(lock, d, [&] { return stopping.load(); });
  }

  void acceptLoop() {
    int next = 0;
    while (!stopping) {
      if (!ready(listener, false)) continue;
      Socket s = accept(listener, nullptr, nullptr);
      if (s == kNoSocket) continue;
      setNonBlocking(s);
      int id = ++next;
      {
        // Ids rise by one from 1, so the newest id is also the number of connections accepted.
        std::lock_guard<std::mutex> lock(recordMutex);
        connections = id;
      }
      std::lock_guard<std::mutex> lock(threadsMutex);
      for (auto it = connectionThreads.begin(); it != connectionThreads.end();) {
        // The flag is the last thing a connection thread sets, so this join hardly waits and
        // accepting is not held up by a live connection.
        if (it->done->load()) {
          it->thread.join();
          it = connectionThreads.erase(it);
        } else {
          ++it;
        }
      }
      auto done = std::make_shared<std::atomic<bool>>(false);
      connectionThreads.push_back(Connection{std::thread([this, s, id, done] {
                                               serve(s, id);
                                               closeSocket(s);
                                               done->store(true);
                                             }),
                                             done});
    }
  }

  // Reads more bytes into `buf`; false when the peer closed, the read failed or we stop.
  bool readMore(Socket s, std::string& buf) {
    char chunk[16384];
    while (!stopping) {
      if (!ready(s, false)) continue;
      const auto n = recv(s, chunk, sizeof chunk, 0);
      if (n > 0) {
        buf.append(chunk, static_cast<std::size_t>(n));
        return true;
      }
      // A socket reported readable may still have nothing to give; that is no failure, so wait
      // again.
      if (n < 0 && wouldBlock()) continue;
      return false;
    }
    return false;
  }

  bool sendAll(Socket s, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      if (stopping) return false;
      // A non-blocking send may take only part of the data, so `sent` moves on by what was taken
      // and the rest is tried again.
      int n = sendSome(s, data.data() + sent, data.size() - sent);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && wouldBlock()) {
        ready(s, true);
      } else {
        return false;
      }
    }
    return true;
  }

  // Reads one whole request from the connection, leaving any bytes after it in `buf`.
  bool readRequest(Socket s, std::string& buf, RecordedRequest& request) {
    std::size_t headEnd;
    std::size_t sepLen = 4;
    for (;;) {
      // The buffer is searched before reading, since it may already hold the next request whole;
      // reading first could wait for bytes the client will never send.
      headEnd = buf.find("\r\n\r\n");
      if (headEnd == std::string::npos) {
        headEnd = buf.find("\n\n");
        sepLen = 2;
      } else {
        sepLen = 4;
      }
      if (headEnd != std::string::npos) break;
      if (!readMore(s, buf)) return false;
    }
    if (!parseHead(buf.substr(0, headEnd), request)) return false;
    std::size_t bodyStart = headEnd + sepLen;
    std::size_t end = bodyStart;
    std::optional<std::string> te = request.header("Transfer-Encoding");
    // Chunked coding wins over a Content-Length. With neither header the request has no body and
    // ends with its head.
    if (te && text::equalAsciiFold(trim(*te), "chunked")) {
      for (;;) {
        end = parseChunked(buf, bodyStart, request.body);
        if (end != std::string::npos) break;
        if (!readMore(s, buf)) return false;
      }
    } else if (std::optional<std::string> cl = request.header("Content-Length")) {
      std::size_t length = std::strtoul(cl->c_str(), nullptr, 10);
      while (buf.size() < bodyStart + length) {
        if (!readMore(s, buf)) return false;
      }
      end = bodyStart + length;
      request.body = buf.substr(bodyStart, length);
    }
    // `end` is just past the body, so `raw` holds head, separator and body, and what stays in
    // `buf` begins the next request.
    request.raw = buf.substr(0, end);
    buf.erase(0, end);
    return true;
  }

  bool sendReply(Socket s, const Reply& reply) {
    // With no phrase the blank after the code stays, as HTTP writes it.
    std::string head =
        reply.version + " " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& h : reply.headers) head += h.first + ": " + h.second + "\r\n";
    // A length given by the handler is sent untouched, even one that does not match the body, so a
    // test can form such replies.
    if (!hasHeader(reply.headers, "Content-Length") &&
        !hasHeader(reply.headers, "Transfer-Encoding")) {
      head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    }
    if (reply.close && !hasHeader(reply.headers, "Connection")) head += "Connection: close\r\n";
    head += "\r\n";
    if (reply.trickleBytes == 0) return sendAll(s, head + reply.body);
    if (!sendAll(s, head)) return false;
    // substr cuts the last piece short: 5 bytes in pieces of 2 go out as 2, 2 and 1, with three
    // pauses.
    for (std::size_t at = 0; at < reply.body.size(); at += reply.trickleBytes) {
      if (!pause(reply.tricklePause)) return false;
      if (!sendAll(s, reply.body.substr(at, reply.trickleBytes))) return false;
    }
    return true;
  }

  void serve(Socket s, int id) {
    // Lives as long as the connection, so bytes read beyond one request are kept for the next.
    std::string buf;
    while (!stopping) {
      RecordedRequest request;
      if (!readRequest(s, buf, request)) return;
      request.connection = id;
      {
        // Recorded before the handler is called, so a client that has its reply can count on
        // finding its request in the record. The lock is released first, which lets a handler call
        // requests() itself.
        std::lock_guard<std::mutex> lock(recordMutex);
        requests.push_back(request);
      }
      recorded.notify_all();
      Reply reply;
      {
        std::lock_guard<std::mutex> lock(handlerMutex);
        reply = handler(request);
      }
      if (reply.delay.count() > 0 && !pause(reply.delay)) return;
      if (reply.raw) {
        if (!sendAll(s, *reply.raw)) return;
      } else if (!reply.hang) {
        if (!sendReply(s, reply)) return;
      }
      if (reply.hang) {
        std::unique_lock<std::mutex> lock(stopMutex);
        // Wakes only for a stop. Returning then lets the thread close the socket and be joined.
        stopCv.wait(lock, [&] { return stopping.load(); });
        return;
      }
      if (reply.close) {
#ifdef _WIN32
        // Ends only the sending side: closing a socket with unread input can reset the connection
        // and cost the peer the end of the reply.
        shutdown(s, SD_SEND);
#else
        shutdown(s, SHUT_WR);
#endif
        // Let the peer read everything before the socket goes; drain until it closes.
        std::string rest;
        auto until = platform::systemEnv().clock().Steady() + std::chrono::seconds(2);
        while (platform::systemEnv().clock().Steady() < until && readMore(s, rest)) rest.clear();
        return;
      }
    }
  }
};

HttpServer::HttpServer(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (impl_->listener == kNoSocket) std::abort();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the system for a free port; getsockname below tells which one it chose.
  addr.sin_port = 0;
  if (bind(impl_->listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(impl_->listener, 64) != 0) {
    std::abort();
  }
  socklen_t len = sizeof addr;
  getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  setNonBlocking(impl_->listener);
  // Started last, when handler, port and listener are set. The socket already listens, so a client
  // may connect as soon as the constructor returns.
  impl_->acceptThread = std::thread([this] { impl_->acceptLoop(); });
}

HttpServer::~HttpServer() {
  {
    // Without the lock, a thread that had just found `stopping` false but was not yet asleep could
    // miss the notification and hang for good.
    std::lock_guard<std::mutex> lock(impl_->stopMutex);
    impl_->stopping = true;
  }
  impl_->stopCv.notify_all();
  // Once this thread is gone no connection can be added, so the list taken below is complete.
  impl_->acceptThread.join();
  std::vector<Impl::Connection> threads;
  {
    std::lock_guard<std::mutex> lock(impl_->threadsMutex);
    threads.swap(impl_->connectionThreads);
  }
  for (auto& c : threads) c.thread.join();
  closeSocket(impl_->listener);
}

int HttpServer::port() const { return impl_->port; }

std::string HttpServer::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::vector<RecordedRequest> HttpServer::requests() const {
  std::lock_guard<std::mutex> lock(impl_->recordMutex);
  return impl_->requests;
}

bool HttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(impl_->recordMutex);
  // The lock is given up during the wait, so requests can be recorded meanwhile. The count starts
  // again after ClearRequests.
  return impl_->recorded.wait_for(lock, limit, [&] { return impl_->requests.size() >= count; });
}

void HttpServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(impl_->recordMutex);
  // The connection count is left alone, so later requests keep their numbering.
  impl_->requests.clear();
}

int HttpServer::connections() const {
  std::lock_guard<std::mutex> lock(impl_->recordMutex);
  return impl_->connections;
}

void HttpServer::SetHandler(Handler handler) {
  // Waits for a handler call in progress to finish before replacing it.
  std::lock_guard<std::mutex> lock(impl_->handlerMutex);
  impl_->handler = std::move(handler);
}

}  // namespace testing_support
