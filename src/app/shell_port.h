#pragma once
// What the logic may ask of the desktop shell. The GTK shell implements it; velmoractl and
// tests use stand-ins. Every method may be called from any thread.
#include <functional>
#include <string>

#include "base/json.h"

namespace velmora {

class ShellPort {
 public:
  virtual ~ShellPort() = default;
  // Sends an event to all pages; failures are ignored.
  virtual void emit_event(const std::string& name, const json& payload) = 0;
  // Rebuilds the tray menu from the profile list (after the store lock is released).
  virtual void refresh_tray_menu() = 0;
  virtual void apply_global_shortcuts(bool enabled) = 0;
  virtual void show_main_window() = 0;
  // Runs work on the worker pool (background purge after stop, pooled commands).
  virtual void spawn_background(std::function<void()> work) = 0;
};

}  // namespace velmora
