#pragma once
// A small HTTP/1.1 server on 127.0.0.1 and an ephemeral port, one thread per connection,
// serving canned answers by path. A response can be held back until released, which keeps
// a download running for as long as a test needs.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::test {

class TestHttpServer {
 public:
  using Socket = std::intptr_t;  // a descriptor, or a Winsock SOCKET
  struct Response {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool held = false;  // wait for release() before answering
  };

  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" + path
  [[nodiscard]] std::string url(const std::string& path) const;

  void serve(const std::string& path, Response response);
  void release();
  // Waits until `path` has been asked for at least once.
  bool wait_for_request(const std::string& path, std::chrono::milliseconds timeout);
  [[nodiscard]] int hits(const std::string& path) const;

 private:
  void accept_loop();
  void handle(Socket fd);

  Socket listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool released_ = false;
  std::map<std::string, Response> routes_;
  std::map<std::string, int> hits_;
  std::vector<std::thread> workers_;
};

// A loopback port where nothing listens (bound, then closed).
std::uint16_t closed_port();

}  // namespace velmora::test
