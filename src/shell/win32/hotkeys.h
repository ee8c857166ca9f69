#pragma once
// The two global chords through RegisterHotKey on the shell's window: Shift+Win+P
// ("toggle-app") and Shift+Win+L ("launch-last"), without auto-repeat. A chord another
// program holds is refused (ERROR_HOTKEY_ALREADY_REGISTERED) and reported as the Linux shell
// reports one it cannot grab: a line, and `available()` false when none could be had.
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell_reactions.h"

namespace velmora::shell::win32 {

class HotKeys final : public ShortcutBackend {
 public:
  using Handler = std::function<void(std::string_view name, bool pressed)>;
  explicit HotKeys(Handler handler) : handler_(std::move(handler)) {}

  // Window thread, before any chord is registered.
  void attach(HWND window) { window_ = window; }
  void unregister_all() override;
  bool register_chord(const GlobalShortcut& shortcut) override;
  // Window thread: WM_HOTKEY. Windows reports presses only, as keybinder does.
  void on_hotkey(WPARAM id);
  // Whether the chords asked for can be had; nullopt while none is asked for. Any thread.
  [[nodiscard]] std::optional<bool> available() const;
  // Each chord asked for by name, and whether it is held. Any thread.
  [[nodiscard]] std::vector<std::pair<std::string, std::optional<bool>>> chord_states() const;

 private:
  bool try_register(const GlobalShortcut& shortcut);
  HWND window_ = nullptr;
  Handler handler_;
  std::vector<std::pair<int, std::string>> registered_;  // hot-key id -> chord name
  std::atomic<int> asked_ = 0;
  std::atomic<int> bound_ = 0;
  mutable std::mutex states_mutex_;
  std::vector<std::pair<std::string, std::optional<bool>>> states_;
};

// The virtual key of a chord's letter ("<Shift><Super>p" -> 'P'); 0 when it has none.
[[nodiscard]] UINT chord_key(std::string_view accelerator);

}  // namespace velmora::shell::win32
