#include "shell/gtk/keybinder_shortcuts.h"

#include <keybinder.h>

#include <cstdio>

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
  portal_.remove_all();
  asked_ = 0;
  bound_ = 0;
}

bool KeybinderShortcuts::register_chord(const GlobalShortcut& shortcut) {
  // The portal first: where it exists the desktop wants chords to go through it (and lets
  // the user see and change them); X11 grabs are what is left elsewhere.
  if (portal_.exists()) {
    portal_.add(shortcut);
    return true;
  }
  if (++asked_ == 1 && !ensure_keybinder()) {
    std::fprintf(stderr, "[velmora] global shortcuts are not available on this desktop (no shortcuts portal, no X11 key grabs)\n");
  }
  if (!ensure_keybinder()) return false;
  auto b = std::make_unique<Binding>(Binding{this, std::string(shortcut.name), std::string(shortcut.accelerator)});
  // False when the accelerator does not parse or another program holds the chord.
  if (!keybinder_bind(b->accelerator.c_str(), &on_chord, b.get())) return false;
  bindings_.push_back(std::move(b));
  ++bound_;
  return true;
}

std::optional<bool> KeybinderShortcuts::available() const {
  switch (portal_.state()) {
    case PortalShortcuts::State::Pending: return std::nullopt;
    case PortalShortcuts::State::Bound: return true;
    case PortalShortcuts::State::Failed: return false;
    case PortalShortcuts::State::Off: break;
  }
  if (asked_ == 0) return std::nullopt;
  return bound_ > 0;
}

void KeybinderShortcuts::on_press(const Binding& binding) {
  press_time_ = keybinder_get_current_event_time();
  if (handler_) handler_(binding.name, true);
  press_time_ = 0;
}

}  // namespace velmora::shell
