#pragma once
// Owner of one operating-system handle (a file descriptor, a Windows HANDLE): closed
// exactly once, movable, never copied. The platform layer names the closing function,
// so this header needs no OS header.
#include <utility>

namespace velmora {

template <class T, T Invalid, void (*Close)(T)>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(T h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, Invalid)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.h_, Invalid));
    return *this;
  }
  [[nodiscard]] T get() const { return h_; }
  [[nodiscard]] bool ok() const { return h_ != Invalid; }
  [[nodiscard]] T release() { return std::exchange(h_, Invalid); }
  void reset(T h = Invalid) {
    if (h_ != Invalid) Close(h_);
    h_ = h;
  }

 private:
  T h_ = Invalid;
};

}  // namespace velmora
