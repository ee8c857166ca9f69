#pragma once
// A mutex that remembers a task failed while holding it ("poisoned") and lets later
// callers proceed with a warning line, mirroring the back-end's recovery rule.
#include <atomic>
#include <exception>
#include <mutex>

namespace velmora {

void write_poison_recovery_line();  // "[velmora] recovered from poisoned mutex (...)"

template <class T>
class Guarded;

template <class T>
class [[nodiscard]] RecoveringGuard {
 public:
  RecoveringGuard(Guarded<T>& owner) : owner_(&owner), lock_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {
    if (owner.poisoned_.load(std::memory_order_acquire)) write_poison_recovery_line();
  }
  ~RecoveringGuard() {
    // Released while unwinding: the data may be half-changed, so mark the lock.
    if (std::uncaught_exceptions() > exceptions_at_entry_) owner_->poisoned_.store(true, std::memory_order_release);
  }
  RecoveringGuard(const RecoveringGuard&) = delete;
  RecoveringGuard& operator=(const RecoveringGuard&) = delete;
  RecoveringGuard(RecoveringGuard&&) = default;

  T& operator*() const { return owner_->value_; }
  T* operator->() const { return &owner_->value_; }
  void unlock() { lock_.unlock(); }

 private:
  Guarded<T>* owner_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_at_entry_;
};

// Value protected by its own poisonable lock.
template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  [[nodiscard]] bool poisoned() const { return poisoned_.load(); }

 private:
  friend class RecoveringGuard<T>;
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

// The one way to take a lock of the shared context.
template <class T>
RecoveringGuard<T> lock_recovering(Guarded<T>& g) {
  return RecoveringGuard<T>(g);
}

}  // namespace velmora
