#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
// GCC ships no allocator_interface.h; the runtime has the function all the same.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// A web server on 127.0.0.1 that floods its clients, on a thread of its own
// so that it sends as fast as the socket takes bytes, whatever the client's
// event loop is doing. Every request gets the same kind of answer:
//  - EndlessChunked: a 200 header with chunked framing, then chunks forever;
//  - OversizedChunked: chunks up to BodyBytes in all, then the last chunk;
//  - EndlessHeaders: a status line and then header lines forever;
//  - EndlessGzip: a 200 header announcing a gzip body, then a gzip stream
//    that never ends, each 24 bytes of it 4 KB of zeros once expanded.
// Requests are served one after the other; the server stops with the object.
// HangUps() counts the connections the client closed, which tells a client
// that ended its request from one that merely stopped reading.
class FloodServer {
 public:
  enum class Kind { EndlessChunked, OversizedChunked, EndlessHeaders, EndlessGzip };

  explicit FloodServer(Kind kind, std::int64_t bodyBytes = 0) : kind_(kind), bodyBytes_(bodyBytes) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ::close(listener_);
      listener_ = -1;
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~FloodServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  FloodServer(const FloodServer&) = delete;
  FloodServer& operator=(const FloodServer&) = delete;

  bool Listening() const { return listener_ >= 0; }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int Requests() const { return requests_; }
  // Bytes the clients have taken from the sockets in all.
  std::int64_t BytesSent() const { return sent_; }
  // Connections the client closed while the server still had to send or read.
  int HangUps() const { return hangUps_; }

 private:
  // Waits for the socket to be ready (events), in short steps so that the
  // server notices its end.
  bool Ready(int fd, short events) {
    while (!stop_) {
      pollfd p{fd, events, 0};
      const int r = ::poll(&p, 1, 20);
      if (r < 0) return false;
      if (r > 0 && (p.revents & (POLLERR | POLLHUP)) != 0) ++hangUps_;
      if (r > 0) return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    }
    return false;
  }
  bool Send(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      if (!Ready(fd, POLLOUT)) return false;
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) ++hangUps_;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
      sent_ += n;
    }
    return true;
  }
  void Serve(int fd) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      if (!Ready(fd, POLLIN)) return;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) ++hangUps_;
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    ++requests_;
    if (kind_ == Kind::EndlessHeaders) {
      if (!Send(fd, "HTTP/1.1 200 OK\r\n")) return;
      for (std::uint64_t k = 0;; ++k)
        if (!Send(fd, "X-Filler-" + std::to_string(k) + ": " + std::string(200, 'h') + "\r\n")) return;
    }
    if (kind_ == Kind::EndlessGzip) {
      // Made once with zlib (level 9, gzip wrapper): 4 KB of zeros and a sync
      // flush, then the same again, whose bytes repeat exactly from here on.
      static const char head[] =
          "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xec\xc1\x01\x0d\x00\x00\x00\xc2\xa0\xf7\x4f\x6d\x0f\x07"
          "\x14\x00\x00\x00\xf0\x6e\x00\x00\x00\xff\xff";
      static const char more[] =
          "\xec\xc1\x01\x09\x00\x00\x00\x80\xa0\xff\xaf\xfb\x11\x2a\x00\x00\x00\xf0\x17\x00\x00\x00\xff\xff";
      const std::string block(more, sizeof more - 1);
      std::string run;
      for (int k = 0; k < 256; ++k) run += block;
      if (!Send(fd,
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: gzip\r\n"
                "Connection: close\r\n\r\n" +
                    std::string(head, sizeof head - 1)))
        return;
      while (Send(fd, run)) {
      }
      return;
    }
    if (!Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'c') + "\r\n";
    std::int64_t body = 0;
    while (kind_ == Kind::EndlessChunked || body < bodyBytes_) {
      if (!Send(fd, chunk)) return;
      body += 0x4000;
    }
    Send(fd, "0\r\n\r\n");
  }
  void Run() {
    while (!stop_) {
      if (!Ready(listener_, POLLIN)) return;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Serve(fd);
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }

  Kind kind_;
  std::int64_t bodyBytes_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> hangUps_{0};
  std::atomic<std::int64_t> sent_{0};
};

// The memory the process holds now: the sanitizer's count of allocated bytes
// in the checking build (whose quarantine keeps freed memory resident), else
// the resident set. Both count every thread's allocations.
inline std::int64_t HeldMemoryBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<std::int64_t>(resident) * ::sysconf(_SC_PAGESIZE);
#endif
}
