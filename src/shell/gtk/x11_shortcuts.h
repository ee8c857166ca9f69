#pragma once
// System-wide chords on X11: a passive key grab on the root window per chord.
//
// keybinder-3.0 (0.3.2, the Debian version) grabs such chords but never reports a chord of
// Shift with a letter key, raw or cooked accelerators alike: it compares the shifted keysym
// ("L") with the accelerator's lower-case one ("l"). Both Velmora chords are Shift + Super +
// letter, so the grab and the match are done here instead.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/shell_reactions.h"

namespace velmora::shell {

class X11Shortcuts final : public ShortcutBackend {
 public:
  // Called on the GTK main thread for every press (true) and release (false) of a chord.
  using Handler = std::function<void(std::string_view name, bool pressed)>;
  explicit X11Shortcuts(Handler handler) : handler_(std::move(handler)) {}
  ~X11Shortcuts() override;
  X11Shortcuts(const X11Shortcuts&) = delete;
  X11Shortcuts& operator=(const X11Shortcuts&) = delete;

  void unregister_all() override;
  bool register_chord(const GlobalShortcut& shortcut) override;

  // For the filter callback.
  bool on_key_event(int type, unsigned keycode, unsigned state, unsigned long time);
  // X server time of the chord press being handled (0 outside one): presenting the window
  // with it lets window managers give it the focus instead of only flagging it.
  [[nodiscard]] unsigned long press_time() const { return press_time_; }

 private:
  struct Binding {
    std::string name;
    unsigned keycode = 0;
    unsigned modifiers = 0;
    bool down = false;  // suppresses auto-repeat presses
  };
  void ensure_filter();

  Handler handler_;
  std::vector<Binding> bindings_;
  bool filter_installed_ = false;
  unsigned long press_time_ = 0;
};

}  // namespace velmora::shell
