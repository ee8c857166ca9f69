#pragma once
// System-wide chords through keybinder-3.0 (X11 only; on Wayland registration fails).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell_reactions.h"

namespace velmora::shell {

class KeybinderShortcuts final : public ShortcutBackend {
 public:
  // Called on the GTK main thread for every press of a chord. keybinder reports no
  // releases, so `pressed` is always true.
  using Handler = std::function<void(std::string_view name, bool pressed)>;
  explicit KeybinderShortcuts(Handler handler) : handler_(std::move(handler)) {}
  ~KeybinderShortcuts() override;
  KeybinderShortcuts(const KeybinderShortcuts&) = delete;
  KeybinderShortcuts& operator=(const KeybinderShortcuts&) = delete;

  void unregister_all() override;
  bool register_chord(const GlobalShortcut& shortcut) override;

  // X server time of the chord press being handled (0 outside one): presenting the window
  // with it lets window managers give it the focus instead of only flagging it.
  [[nodiscard]] std::uint32_t press_time() const { return press_time_; }

  struct Binding {
    KeybinderShortcuts* owner;
    std::string name;
    std::string accelerator;
  };
  void on_press(const Binding& binding);

 private:
  Handler handler_;
  // Heap-held so the pointers handed to keybinder stay valid while the list grows.
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::uint32_t press_time_ = 0;
};

}  // namespace velmora::shell
