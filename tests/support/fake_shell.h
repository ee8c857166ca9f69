#pragma once
// The tests' ShellPort: records everything the logic asks of the shell, in order, and
// runs spawn_background work the way the test chooses.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/shell_port.h"
#include "base/json.h"
#include "base/worker_pool.h"

namespace velmora::testing {

class FakeShell final : public ShellPort {
 public:
  enum class Background {
    Inline,  // run at once on the caller's thread
    Hold,    // keep it unrun, to show that work was handed over but not done in the call
  };
  explicit FakeShell(Background mode = Background::Inline) : mode_(mode) {}
  // Runs background work on `pool`, as the program does.
  explicit FakeShell(WorkerPool& pool) : pool_(&pool) {}

  void emit_event(const std::string& name, const json& payload) override {
    std::lock_guard lock(mu_);
    events_.emplace_back(name, payload);
    calls_.push_back("event " + name + " " + payload.dump());
  }
  void refresh_tray_menu() override {
    std::lock_guard lock(mu_);
    ++tray_refreshes_;
    calls_.emplace_back("tray");
  }
  void apply_global_shortcuts(bool enabled) override { note(enabled ? "shortcuts on" : "shortcuts off"); }
  void show_main_window() override { note("show"); }
  void spawn_background(std::function<void()> work) override {
    {
      std::lock_guard lock(mu_);
      calls_.emplace_back("spawn");
      if (!pool_ && mode_ == Background::Hold) {
        held_.push_back(std::move(work));
        return;
      }
    }
    if (pool_) {
      pool_->submit(std::move(work));
    } else {
      work();
    }
  }

  // Adds a step of the test's own to the record (a window hidden by the caller, say).
  void note(std::string call) {
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(call));
  }

  // Every call as one line: "event NAME PAYLOAD", "tray", "shortcuts on|off", "show", "spawn".
  [[nodiscard]] std::vector<std::string> calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }
  [[nodiscard]] std::vector<std::pair<std::string, json>> events() {
    std::lock_guard lock(mu_);
    return events_;
  }
  [[nodiscard]] int tray_refreshes() {
    std::lock_guard lock(mu_);
    return tray_refreshes_;
  }
  [[nodiscard]] std::size_t held() {
    std::lock_guard lock(mu_);
    return held_.size();
  }
  // Forgets what was recorded (held work stays).
  void clear() {
    std::lock_guard lock(mu_);
    calls_.clear();
    events_.clear();
    tray_refreshes_ = 0;
  }

 private:
  Background mode_ = Background::Inline;
  WorkerPool* pool_ = nullptr;
  std::mutex mu_;
  std::vector<std::string> calls_;
  std::vector<std::pair<std::string, json>> events_;
  int tray_refreshes_ = 0;
  std::vector<std::function<void()>> held_;
};

}  // namespace velmora::testing
