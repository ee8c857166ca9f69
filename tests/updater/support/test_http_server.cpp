/*
 * Answers HTTP requests on loopback with canned responses. One thread accepts connections and
 * gives each to a worker, which reads the request head, counts the path, copies the answer set for
 * it, sends that and closes. mutex_ guards the routes, counts, flags and worker list, and changed_
 * announces new hits, release() and shutdown. The destructor stops the acceptor before it joins
 * the workers, so the list no longer grows by then.
 */
#include "support/test_http_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <mutex>
#include <stdexcept>

namespace velmora::test {

namespace {

#ifdef _WIN32
using socklen_t = int;
constexpr int kShutBoth = SD_BOTH;
constexpr int kShutWrite = SD_SEND;
constexpr int kNoSignal = 0;
void close_socket(TestHttpServer::Socket fd) { ::closesocket(static_cast<SOCKET>(fd)); }
TestHttpServer::Socket open_socket() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  // Failure becomes -1, so shared code can test for a negative value on both systems.
  return s == INVALID_SOCKET ? -1 : static_cast<TestHttpServer::Socket>(s);
}
TestHttpServer::Socket accept_socket(TestHttpServer::Socket fd) {
  const SOCKET s = ::accept(static_cast<SOCKET>(fd), nullptr, nullptr);
  return s == INVALID_SOCKET ? -1 : static_cast<TestHttpServer::Socket>(s);
}
#else
constexpr int kShutBoth = SHUT_RDWR;
constexpr int kShutWrite = SHUT_WR;
// Without this flag, sending to a client that has closed its end would raise SIGPIPE and could end
// the test program.
constexpr int kNoSignal = MSG_NOSIGNAL;
void close_socket(TestHttpServer::Socket fd) { ::close(static_cast<int>(fd)); }
// Close-on-exec keeps the socket from being inherited by programs the tests start.
TestHttpServer::Socket open_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
TestHttpServer::Socket accept_socket(TestHttpServer::Socket fd) { return ::accept4(static_cast<int>(fd), nullptr, nullptr, SOCK_CLOEXEC); }
#endif

TestHttpServer::Socket bind_loopback(std::uint16_t& port) {
  const TestHttpServer::Socket fd = open_socket();
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname() then tells which one it was.
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind failed");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

void send_all(TestHttpServer::Socket fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // send() may take only part of the data, so the loop goes on from the first unsent byte.
    const auto n = ::send(fd, data.data() + done, static_cast<int>(data.size() - done), kNoSignal);
    if (n <= 0) return;  // the client went away
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

TestHttpServer::TestHttpServer() {
  listen_fd_ = bind_loopback(port_);
  if (::listen(listen_fd_, 16) != 0) throw std::runtime_error("listen failed");
  // Started last, when the socket already listens and all members exist, including those declared
  // after acceptor_.
  acceptor_ = std::thread([this] { accept_loop(); });
}

TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so a worker cannot check the flag, miss the notification and then wait
    // for good.
    stopping_ = true;
  }
  changed_.notify_all();
  ::shutdown(listen_fd_, kShutBoth);  // wakes accept()
#ifdef _WIN32
  close_socket(listen_fd_);  // Winsock's accept() wakes only when the socket closes
  acceptor_.join();
#else
  acceptor_.join();
  close_socket(listen_fd_);
#endif
  // The lock is not held here, because a worker still needs it to finish handle().
  for (auto& w : workers_) w.join();
}

std::string TestHttpServer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

void TestHttpServer::serve(const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

void TestHttpServer::release() {
  {
    std::lock_guard lock(mutex_);
    // Stays set, so held responses asked for later are sent at once.
    released_ = true;
  }
  changed_.notify_all();
}

bool TestHttpServer::wait_for_request(const std::string& path, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Requests made before the call count too, in which case it returns immediately. On timeout the
  // result is false.
  return changed_.wait_for(lock, timeout, [&] { return hits_[path] > 0; });
}

int TestHttpServer::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

void TestHttpServer::accept_loop() {
  while (true) {
    // Accepting happens outside the lock, so serve() and the workers are not blocked while no
    // client comes.
    const Socket fd = accept_socket(listen_fd_);
    std::lock_guard lock(mutex_);
    if (stopping_) {
      if (fd >= 0) close_socket(fd);
      return;
    }
    if (fd < 0) continue;
    workers_.emplace_back([this, fd] { handle(fd); });
  }
}

void TestHttpServer::handle(Socket fd) {
  std::string request;
  char buf[4096];
  // Reads up to the blank line that ends the head, or until 65536 bytes have come or the client
  // stops sending. A request body is not interpreted.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<std::size_t>(n));
  }
  // "GET /path HTTP/1.1"
  const auto first_space = request.find(' ');
  const auto second_space = request.find(' ', first_space + 1);
  // For "GET /latest.json HTTP/1.1" the spaces are at 3 and 16, so the path is the 12 characters
  // from 4. A request without two spaces counts as "/".
  const std::string path = first_space == std::string::npos || second_space == std::string::npos
                               ? std::string("/")
                               : request.substr(first_space + 1, second_space - first_space - 1);

  Response response{404, "not found", {}, false};
  {
    std::unique_lock lock(mutex_);
    ++hits_[path];
    // The hit is announced before any wait below, so a test can wait for the request, act while
    // the response is held, and then call release().
    changed_.notify_all();
    // A copy, so serve() can replace the route while this answer is held or being sent.
    if (const auto it = routes_.find(path); it != routes_.end()) response = it->second;
    // A held response sends nothing, not even the status line, until release() or the destructor.
    // The wait gives up the mutex meanwhile.
    if (response.held) changed_.wait(lock, [&] { return released_ || stopping_; });
  }

  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
  head += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  send_all(fd, head + "\r\n" + response.body);
  ::shutdown(fd, kShutWrite);
  close_socket(fd);
}

std::uint16_t closed_port() {
  using Socket = TestHttpServer::Socket;
  std::uint16_t port = 0;
  const Socket fd = bind_loopback(port);
  close_socket(fd);
  return port;
}

}  // namespace velmora::test
