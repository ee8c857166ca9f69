#include "shell/gtk/keybinder_shortcuts.h"

#include <keybinder.h>

namespace velmora::shell {

namespace {

// Raw accelerators: cooked ones are matched against the shifted keysym ("L"), which a
// lower-case accelerator with <Shift> never equals, so Shift + letter chords would not fire.
bool ensure_keybinder() {
  static const bool ready = [] {
    if (!keybinder_supported()) return false;  // Wayland or no X display
    keybinder_init();
    keybinder_set_use_cooked_accelerators(FALSE);
    return true;
  }();
  return ready;
}

void on_chord(const char*, void* data) {
  const auto* b = static_cast<const KeybinderShortcuts::Binding*>(data);
  b->owner->on_press(*b);
}

}  // namespace

KeybinderShortcuts::~KeybinderShortcuts() { unregister_all(); }

void KeybinderShortcuts::unregister_all() {
  for (const auto& b : bindings_) keybinder_unbind_all(b->accelerator.c_str());
  bindings_.clear();
}

bool KeybinderShortcuts::register_chord(const GlobalShortcut& shortcut) {
  if (!ensure_keybinder()) return false;
  auto b = std::make_unique<Binding>(Binding{this, std::string(shortcut.name), std::string(shortcut.accelerator)});
  // False when the accelerator does not parse or another program holds the chord.
  if (!keybinder_bind(b->accelerator.c_str(), &on_chord, b.get())) return false;
  bindings_.push_back(std::move(b));
  return true;
}

void KeybinderShortcuts::on_press(const Binding& binding) {
  press_time_ = keybinder_get_current_event_time();
  if (handler_) handler_(binding.name, true);
  press_time_ = 0;
}

}  // namespace velmora::shell
