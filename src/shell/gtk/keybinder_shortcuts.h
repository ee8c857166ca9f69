#pragma once
// System-wide chords: through the desktop's GlobalShortcuts portal where it has one (the
// only way on Wayland), else, and on X11 for what the portal does not hold, through
// keybinder-3.0's X11 key grabs.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell_reactions.h"
#include "shell/gtk/portal_shortcuts.h"

namespace velmora::shell {

class KeybinderShortcuts final : public ShortcutBackend {
 public:
  // Called on the GTK main thread for every press of a chord. Neither way reports
  // releases, so `pressed` is always true.
  using Handler = std::function<void(std::string_view name, bool pressed)>;
  explicit KeybinderShortcuts(Handler handler)
      : handler_(std::move(handler)), portal_([this](std::string_view name, std::string_view token) {
          activation_token_ = token;
          if (handler_) handler_(name, true);
          activation_token_.clear();
        }) {}
  ~KeybinderShortcuts() override;
  KeybinderShortcuts(const KeybinderShortcuts&) = delete;
  KeybinderShortcuts& operator=(const KeybinderShortcuts&) = delete;

  void unregister_all() override;
  // Asks for the chord; the answer comes later (the portal is asked off the main loop),
  // so this says only whether the chord is still wanted.
  bool register_chord(const GlobalShortcut& shortcut) override;
  // Whether the chords asked for can be had on this desktop: nullopt while none is asked
  // for or an answer is still to come; true when at least one is held. Any thread.
  [[nodiscard]] std::optional<bool> available() const;
  // Each chord asked for by name: held (true), not to be had (false), not known yet. Any thread.
  [[nodiscard]] std::vector<std::pair<std::string, std::optional<bool>>> chord_states() const;

  // X server time of the chord press being handled (0 outside one), and the desktop's
  // activation token that came with it (empty outside one or when none came): presenting
  // the window with them lets the desktop give it the focus instead of only flagging it.
  [[nodiscard]] std::uint32_t press_time() const { return press_time_; }
  [[nodiscard]] const std::string& activation_token() const { return activation_token_; }

  struct Binding {
    KeybinderShortcuts* owner;
    std::string name;
    std::string accelerator;
  };
  void on_press(const Binding& binding);

 private:
  enum class Hold { Asked, Portal, Grab, None };
  struct Chord {
    GlobalShortcut shortcut;
    Hold hold = Hold::Asked;
  };
  void resolve();
  void on_portal_answer(const std::set<std::string>& held);
  // X11 key grabs for the chords still asked for; the others stay as they are.
  void grab_the_rest();
  void set_hold(std::string_view name, Hold hold);

  Handler handler_;
  // Heap-held so the pointers handed to keybinder stay valid while the list grows.
  std::vector<std::unique_ptr<Binding>> bindings_;
  PortalShortcuts portal_;
  bool resolve_scheduled_ = false;
  mutable std::mutex mutex_;  // guards chords_ (read from worker threads)
  std::vector<Chord> chords_;
  std::uint32_t press_time_ = 0;
  std::string activation_token_;
};

}  // namespace velmora::shell
