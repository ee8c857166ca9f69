#pragma once
// The GTK shell's primitives for the shell core (shell/shell_core.h): the main thread, the
// page's event scripts, window, tray and shortcuts, and what the page's own operations need
// of GTK (clipboard, folder chooser, exit and restart).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/gtk/bridge.h"
#include "shell/shell_core.h"
#include "shell/update_service.h"

namespace velmora {
class WorkerPool;
}  // namespace velmora

namespace velmora::shell {

class KeybinderShortcuts;
class MainWindow;
class Tray;

class GtkShellHost final : public ShellHost {
 public:
  struct Parts {
    const MainThread& main;
    WorkerPool& pool;
    MainWindow& window;
    Bridge& bridge;
    Tray& tray;
    KeybinderShortcuts& shortcuts;
    // Ends the main loop with this exit status.
    std::function<void(int code)> quit;
  };
  GtkShellHost(Parts parts, const UpdaterSettings& updater) : parts_(std::move(parts)), updater_(updater) {}

  // A later start asked for the window, with the activation token its launcher gave it.
  void show_for_later_start(const std::string& activation_token);

  // ---- ShellHost
  void run_on_ui(UiTask task) override { parts_.main.run(std::move(task)); }
  [[nodiscard]] std::string event_text(std::string_view name, const json& payload) const override { return event_script(name, payload); }
  void post_event(const std::string& text) override { parts_.bridge.run_script(text); }
  [[nodiscard]] bool is_own_page(std::string_view uri) const override;
  void hide_window() override;
  [[nodiscard]] std::optional<bool> window_visible() override;
  void quit(int code) override { parts_.quit(code); }
  void refresh_tray() override;
  ShortcutBackend& shortcut_backend() override;
  [[nodiscard]] std::optional<bool> shortcuts_available() const override;
  [[nodiscard]] std::vector<std::pair<std::string, std::optional<bool>>> shortcut_states() const override;

  // ---- ShellOperationHost
  void show_window() override;
  [[nodiscard]] Status write_clipboard(const std::string& text) override;
  void exit_soon(int code) override;
  [[nodiscard]] Status restart_soon() override;
  void choose_folder(const std::string& title, Answer answer) override;
  void run_in_background(std::function<void()> work) override;
  UpdateService& updates() override { return updater_; }

 private:
  Parts parts_;
  UpdateService updater_;
};

}  // namespace velmora::shell
