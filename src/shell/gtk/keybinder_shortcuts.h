#pragma once
// System-wide chords: through the desktop's GlobalShortcuts portal where it has one (the
// only way on Wayland), else through keybinder-3.0's X11 key grabs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell_reactions.h"
#include "shell/gtk/portal_shortcuts.h"

namespace velmora::shell {

class KeybinderShortcuts final : public ShortcutBackend {
 public:
  // Called on the GTK main thread for every press of a chord. keybinder reports no
  // releases, so `pressed` is always true.
  using Handler = std::function<void(std::string_view name, bool pressed)>;
  explicit KeybinderShortcuts(Handler handler)
      : handler_(std::move(handler)), portal_([this](std::string_view name) {
          if (handler_) handler_(name, true);
        }) {}
  ~KeybinderShortcuts() override;
  KeybinderShortcuts(const KeybinderShortcuts&) = delete;
  KeybinderShortcuts& operator=(const KeybinderShortcuts&) = delete;

  void unregister_all() override;
  bool register_chord(const GlobalShortcut& shortcut) override;
  // Whether the chords asked for can be had on this desktop: nullopt while none is asked
  // for or the portal has not answered yet. Any thread.
  [[nodiscard]] std::optional<bool> available() const;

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
  PortalShortcuts portal_;
  std::atomic<int> asked_ = 0;   // chords asked of keybinder since the last unregister_all
  std::atomic<int> bound_ = 0;   // of which it holds
  std::uint32_t press_time_ = 0;
};

}  // namespace velmora::shell
