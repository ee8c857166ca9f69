#pragma once
// The import's progress as "profile-import-progress" events ({copied, total} in bytes). A
// copy of many small files reports thousands of times a second; the page needs a few.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmora {

class ShellPort;

class ImportProgressEvents {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kInterval{100};

  explicit ImportProgressEvents(
      ShellPort& shell, Clock clock = [] { return std::chrono::steady_clock::now(); });

  // The first report goes out at once (it carries the total); later ones only when the
  // interval has passed since the last one sent.
  void report(std::uint64_t copied, std::uint64_t total);

 private:
  ShellPort& shell_;
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> last_sent_;
};

}  // namespace velmora
