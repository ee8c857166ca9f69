#pragma once
// Fixed-size pool for pooled commands and background tasks.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads = 4);
  ~WorkerPool();  // finishes queued work, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  void submit(std::function<void()> job);
  void wait_idle();  // for tests and the command-line tool

 private:
  void run();
  std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable idle_cv_;
  std::deque<std::function<void()>> jobs_;
  unsigned active_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace velmora
