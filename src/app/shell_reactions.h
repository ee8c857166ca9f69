#pragma once
// What the program does when the user acts outside the page (tray menu, tray icon, global
// shortcuts): plain decisions that the shell carries out, testable without a display.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace velmora {

class ShellPort;
struct AppCtx;

struct ShellReaction {
  enum class Window : std::uint8_t { Keep, Show, Hide };
  Window window = Window::Keep;
  std::optional<std::string> event;  // sent after the window step
  json payload;

  friend bool operator==(const ShellReaction&, const ShellReaction&) = default;
};

// "tray-action" payload: {kind, payload}.
[[nodiscard]] json tray_action_payload(std::string_view kind, std::optional<std::string> payload);

// A tray menu item was chosen (the quit item is the shell's own and never comes here).
[[nodiscard]] ShellReaction react_to_menu_item(std::string_view id);
// Primary button released on the tray icon. `visible` is nullopt when the window could not
// be asked, which shows it.
[[nodiscard]] ShellReaction react_to_icon_click(std::optional<bool> visible);
// A registered chord was pressed (pressed=true) or released.
[[nodiscard]] ShellReaction react_to_shortcut(std::string_view name, bool pressed);

// The profile a tray item or the "launch-last" shortcut asks to launch: nullopt when the
// reaction is no launch, an empty string when it is one with nothing to launch. A shell
// without a ready page carries these out itself.
[[nodiscard]] std::optional<std::string> launch_requested(const ShellReaction& reaction, AppCtx& ctx);

// Window step first (show through the port, hide through `hide_window`), then the event.
void carry_out(const ShellReaction& reaction, ShellPort& port, const std::function<void()>& hide_window);

struct GlobalShortcut {
  std::string_view name;
  std::string_view accelerator;  // GTK accelerator syntax, as the shortcut backend takes it
};
inline constexpr std::array<GlobalShortcut, 2> kGlobalShortcuts{{
    {"toggle-app", "<Shift><Super>p"},
    {"launch-last", "<Shift><Super>l"},
}};

// The system facility that holds chords (keybinder in the GTK shell).
class ShortcutBackend {
 public:
  virtual ~ShortcutBackend() = default;
  virtual void unregister_all() = 0;
  // False when the chord cannot be had (held by another program, no X server, Wayland).
  virtual bool register_chord(const GlobalShortcut& shortcut) = 0;
};

// Unregisters everything, then registers both chords when enabled; a chord that fails does
// not stop the other. Always succeeds.
void apply_global_shortcuts(ShortcutBackend& backend, bool enabled);

}  // namespace velmora
