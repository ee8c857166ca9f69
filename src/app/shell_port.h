#pragma once
// What the logic may ask of the desktop shell. The GTK shell implements it; velmoractl and
// tests use stand-ins. Every method may be called from any thread.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json_fwd.h"

namespace velmora {

class ShellPort {
 public:
  virtual ~ShellPort() = default;
  // Sends an event to all pages; failures are ignored.
  virtual void emit_event(const std::string& name, const json& payload) = 0;
  // Rebuilds the tray menu from the profile list (after the store lock is released).
  virtual void refresh_tray_menu() = 0;
  virtual void apply_global_shortcuts(bool enabled) = 0;
  // Whether the global shortcuts asked for can be had on this desktop; nullopt when not
  // known (none asked for, an answer still to come, or no desktop shell at all).
  [[nodiscard]] virtual std::optional<bool> global_shortcuts_available() const { return std::nullopt; }
  // Each global shortcut asked for, by name: held (true), not to be had (false), not known
  // yet (nullopt). Empty when none is asked for or there is no desktop shell.
  [[nodiscard]] virtual std::vector<std::pair<std::string, std::optional<bool>>> global_shortcut_states() const { return {}; }
  virtual void show_main_window() = 0;
  // Runs work on the worker pool (background purge after stop, pooled commands).
  virtual void spawn_background(std::function<void()> work) = 0;
};

}  // namespace velmora
