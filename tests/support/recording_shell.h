#pragma once
// ShellPort stand-in that records what the logic asked of the shell, in order.
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/shell_port.h"
#include "base/worker_pool.h"

namespace velmora::testing {

class RecordingShell final : public ShellPort {
 public:
  explicit RecordingShell(WorkerPool& pool) : pool_(pool) {}
  void emit_event(const std::string& name, const json& payload) override { note("event " + name + " " + payload.dump()); }
  void refresh_tray_menu() override { note("tray"); }
  void apply_global_shortcuts(bool enabled) override { note(std::string("shortcuts ") + (enabled ? "on" : "off")); }
  void show_main_window() override { note("show"); }
  void spawn_background(std::function<void()> work) override { pool_.submit(std::move(work)); }

  [[nodiscard]] std::vector<std::string> calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }
  void clear() {
    std::lock_guard lock(mu_);
    calls_.clear();
  }

 private:
  void note(std::string s) {
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(s));
  }
  WorkerPool& pool_;
  std::mutex mu_;
  std::vector<std::string> calls_;
};

// Sends one request through the dispatcher and waits for its reply; an unknown name gets
// the shell's not-found text, as the bridge would answer it.
inline Reply call_command(DispatchEnv env, const std::string& name, json args = json::object()) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  auto replies = std::make_shared<std::atomic<int>>(0);
  CommandRequest request{name, std::move(args), [promise, replies](Reply r) {
                           if (replies->fetch_add(1) == 0) promise->set_value(std::move(r));
                         }};
  if (!dispatch_command(env, std::move(request))) return {false, nullptr, command_not_found_text(name)};
  return future.get();
}

}  // namespace velmora::testing
