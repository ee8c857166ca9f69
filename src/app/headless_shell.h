#pragma once
// The shell where there is no desktop: velmoractl, the benchmarks and the fuzz targets.
// No tray, no window, no shortcuts; events go to a callback (or nowhere) and background
// work to the worker pool, or runs at once without one.
#include <functional>
#include <mutex>
#include <string>

#include "app/shell_port.h"

namespace velmora {

class WorkerPool;

class HeadlessShell final : public ShellPort {
 public:
  // Called for each event, one call at a time.
  using EventSink = std::function<void(const std::string& name, const json& payload)>;

  explicit HeadlessShell(WorkerPool* pool, EventSink on_event = {}) : pool_(pool), on_event_(std::move(on_event)) {}

  void emit_event(const std::string& name, const json& payload) override;
  void refresh_tray_menu() override {}
  void apply_global_shortcuts(bool) override {}
  void show_main_window() override {}
  void spawn_background(std::function<void()> work) override;

 private:
  WorkerPool* pool_;
  EventSink on_event_;
  std::mutex events_mu_;
};

}  // namespace velmora
