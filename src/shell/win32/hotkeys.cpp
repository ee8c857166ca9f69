/*
 * Registers chords as system hot keys on the attached window and turns each hot-key message back
 * into the chord's name for the handler. Each attempt, held or refused, raises the asked count and
 * leaves a state entry; only successes enter the id table that on_hotkey searches. unregister_all
 * empties all of it, so ids start over.
 */
#include "shell/win32/hotkeys.h"

#include <string>

#include "base/log.h"

namespace velmora::shell::win32 {

namespace {
constexpr int kFirstId = 0x5600;
}  // namespace

UINT chord_key(std::string_view accelerator) {
  const auto close = accelerator.rfind('>');
  std::string_view key = close == std::string_view::npos ? accelerator : accelerator.substr(close + 1);
  if (key.size() != 1) return 0;
  const char c = key.front();
  // Virtual-key codes of letters and digits equal their uppercase ASCII codes: 'p' becomes 'P',
  // 0x50. A longer name such as "F5" has already given 0.
  if (c >= 'a' && c <= 'z') return static_cast<UINT>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<UINT>(c);
  return 0;
}

void HotKeys::unregister_all() {
  for (const auto& [id, name] : registered_) ::UnregisterHotKey(window_, id);
  registered_.clear();
  asked_ = 0;
  bound_ = 0;
  std::lock_guard lock(states_mutex_);
  states_.clear();
}

bool HotKeys::register_chord(const GlobalShortcut& shortcut) {
  const bool held = try_register(shortcut);
  // Locked only after the registration and its log line, so readers on other threads do not wait
  // for those.
  std::lock_guard lock(states_mutex_);
  states_.emplace_back(std::string(shortcut.name), held);
  return held;
}

bool HotKeys::try_register(const GlobalShortcut& shortcut) {
  ++asked_;
  const UINT key = chord_key(shortcut.accelerator);
  // A refused chord uses up its number too: the first gets 0x5601, the second 0x5602.
  const int id = kFirstId + asked_.load();
  if (key == 0 || !window_) return false;
  if (!::RegisterHotKey(window_, id, MOD_SHIFT | MOD_WIN | MOD_NOREPEAT, key)) {
    const DWORD error = ::GetLastError();
    log_line("the global shortcut " + std::string(shortcut.name) + " (Shift+Win+" + static_cast<char>(key) +
             ") cannot be had: " + (error == ERROR_HOTKEY_ALREADY_REGISTERED ? "another program holds it" : "refused") + " (error " +
             std::to_string(error) + ")");
    return false;
  }
  registered_.emplace_back(id, std::string(shortcut.name));
  ++bound_;
  return true;
}

void HotKeys::on_hotkey(WPARAM id) {
  for (const auto& [registered_id, name] : registered_) {
    if (static_cast<WPARAM>(registered_id) == id) {
      if (handler_) handler_(name, true);
      return;
    }
  }
}

std::vector<std::pair<std::string, std::optional<bool>>> HotKeys::chord_states() const {
  std::lock_guard lock(states_mutex_);
  return states_;
}

std::optional<bool> HotKeys::available() const {
  if (asked_ == 0) return std::nullopt;
  // One held chord out of two is enough for true.
  return bound_ > 0;
}

}  // namespace velmora::shell::win32
