#include "base/lock_recovering.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace velmora {
namespace {

constexpr std::string_view kLine = "[velmora] recovered from poisoned mutex (a prior task panicked while holding the lock)\n";

int count_lines(const std::string& text) {
  int n = 0;
  for (std::size_t pos = text.find(kLine); pos != std::string::npos; pos = text.find(kLine, pos + 1)) ++n;
  return n;
}

TEST(LockRecovering, HealthyLockIsQuiet) {
  Guarded<std::vector<int>> g;
  ::testing::internal::CaptureStderr();
  {
    auto v = lock_recovering(g);
    v->push_back(1);
  }
  // A failure caught inside the guard's scope is not a failed task.
  {
    auto v = lock_recovering(g);
    try {
      throw std::runtime_error("handled");
    } catch (const std::exception&) {
    }
  }
  EXPECT_EQ(lock_recovering(g)->size(), 1U);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(g.poisoned());
}

TEST(LockRecovering, FailedTaskPoisonsAndEveryLaterAcquisitionWarns) {
  Guarded<std::vector<int>> g;
  // The task fails on another thread, as a pooled command would.
  std::thread([&] {
    try {
      auto v = lock_recovering(g);
      v->push_back(1);
      throw std::runtime_error("task failed half-way");
    } catch (const std::exception&) {
    }
  }).join();
  EXPECT_TRUE(g.poisoned());

  ::testing::internal::CaptureStderr();
  std::size_t seen = 0;
  for (int i = 0; i < 3; ++i) {
    auto v = lock_recovering(g);
    seen = v->size();  // the data is used as the failed task left it
    v->push_back(2);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_lines(err), 3);
  EXPECT_EQ(err.size(), 3 * kLine.size());
  EXPECT_EQ(seen, 3U);
  EXPECT_TRUE(g.poisoned());  // never cleared
}

}  // namespace
}  // namespace velmora
