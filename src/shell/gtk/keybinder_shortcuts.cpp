#include "shell/gtk/keybinder_shortcuts.h"

#include <keybinder.h>

#include <string>

#include "base/log.h"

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
  std::lock_guard lock(mutex_);
  chords_.clear();
}

bool KeybinderShortcuts::register_chord(const GlobalShortcut& shortcut) {
  {
    std::lock_guard lock(mutex_);
    chords_.push_back({shortcut, Hold::Asked});
  }
  // The chords asked for in one turn of the main loop are resolved together.
  if (!resolve_scheduled_) {
    resolve_scheduled_ = true;
    g_idle_add(
        +[](gpointer self) -> gboolean {
          auto* me = static_cast<KeybinderShortcuts*>(self);
          me->resolve_scheduled_ = false;
          me->resolve();
          return G_SOURCE_REMOVE;
        },
        this);
  }
  return true;
}

void KeybinderShortcuts::resolve() {
  // The portal first: where it exists the desktop wants chords to go through it (and lets
  // the user see and change them); X11 grabs take what it does not hold.
  portal_.probe([this](bool exists) {
    std::vector<GlobalShortcut> asked;
    {
      std::lock_guard lock(mutex_);
      for (const auto& c : chords_)
        if (c.hold == Hold::Asked) asked.push_back(c.shortcut);
    }
    if (asked.empty()) return;  // switched off meanwhile
    if (!exists) {
      grab_the_rest();
      return;
    }
    portal_.bind(asked, [this](const std::set<std::string>& held) { on_portal_answer(held); });
  });
}

void KeybinderShortcuts::on_portal_answer(const std::set<std::string>& held) {
  for (const auto& name : held) set_hold(name, Hold::Portal);
  bool rest = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& c : chords_) rest = rest || c.hold == Hold::Asked;
  }
  if (!rest) return;
  if (ensure_keybinder()) {
    log_line("global shortcuts: the portal holds " + std::to_string(held.size()) + " chord(s); X11 key grabs for the others");
  }
  grab_the_rest();
}

void KeybinderShortcuts::grab_the_rest() {
  std::vector<GlobalShortcut> rest;
  {
    std::lock_guard lock(mutex_);
    for (const auto& c : chords_)
      if (c.hold == Hold::Asked) rest.push_back(c.shortcut);
  }
  if (rest.empty()) return;
  if (!ensure_keybinder()) {
    log_line("global shortcuts are not available on this desktop (no shortcuts portal, no X11 key grabs)");
    for (const auto& s : rest) set_hold(s.name, Hold::None);
    return;
  }
  for (const auto& s : rest) {
    auto b = std::make_unique<Binding>(Binding{this, std::string(s.name), std::string(s.accelerator)});
    // False when the accelerator does not parse or another program holds the chord.
    if (keybinder_bind(b->accelerator.c_str(), &on_chord, b.get())) {
      bindings_.push_back(std::move(b));
      set_hold(s.name, Hold::Grab);
    } else {
      log_line("global shortcut " + b->name + ": another program holds " + b->accelerator);
      set_hold(s.name, Hold::None);
    }
  }
}

void KeybinderShortcuts::set_hold(std::string_view name, Hold hold) {
  std::lock_guard lock(mutex_);
  for (auto& c : chords_)
    if (c.shortcut.name == name) c.hold = hold;
}

std::optional<bool> KeybinderShortcuts::available() const {
  std::lock_guard lock(mutex_);
  if (chords_.empty()) return std::nullopt;
  bool any = false;
  for (const auto& c : chords_) {
    if (c.hold == Hold::Asked) return std::nullopt;
    any = any || c.hold != Hold::None;
  }
  return any;
}

std::vector<std::pair<std::string, std::optional<bool>>> KeybinderShortcuts::chord_states() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, std::optional<bool>>> out;
  for (const auto& c : chords_) {
    std::optional<bool> held;
    if (c.hold != Hold::Asked) held = c.hold != Hold::None;
    out.emplace_back(std::string(c.shortcut.name), held);
  }
  return out;
}

void KeybinderShortcuts::on_press(const Binding& binding) {
  press_time_ = keybinder_get_current_event_time();
  if (handler_) handler_(binding.name, true);
  press_time_ = 0;
}

}  // namespace velmora::shell
