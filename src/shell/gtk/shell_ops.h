#pragma once
// What the shell does on request: the ShellPort the back-end calls, the shell's own
// operations the page calls (window, clipboard, process, updater), and the reactions to
// the tray and the global shortcuts.
#include <functional>
#include <string>
#include <string_view>

#include "app/shell_port.h"
#include "app/shell_reactions.h"
#include "shell/bridge_protocol.h"
#include "shell/gtk/bridge.h"
#include "shell/shell_operations.h"
#include "shell/update_service.h"

namespace velmora {
class WorkerPool;
}  // namespace velmora

namespace velmora::shell {

class KeybinderShortcuts;
class MainWindow;
class Tray;

class ShellOps final : public ShellPort, private ShellOperationHost {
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
    // While no page is ready to act on the reaction's event, does what the page would have
    // done; false when there is nothing to do but deliver the event.
    std::function<bool(const ShellReaction&)> act_without_page = nullptr;
  };
  ShellOps(Parts parts, const UpdaterSettings& updater) : parts_(std::move(parts)), updater_(updater) {}

  // ---- ShellPort (any thread) ---------------------------------------------------------
  void emit_event(const std::string& name, const json& payload) override;
  void refresh_tray_menu() override;
  void apply_global_shortcuts(bool enabled) override;
  [[nodiscard]] std::optional<bool> global_shortcuts_available() const override;
  [[nodiscard]] std::vector<std::pair<std::string, std::optional<bool>>> global_shortcut_states() const override;
  void show_main_window() override;
  void spawn_background(std::function<void()> work) override;

  // ---- from the page (main thread) ----------------------------------------------------
  void run_shell_operation(const BridgeCall& call, const Bridge::ReplyPtr& reply);

  // ---- from outside the page (main thread) --------------------------------------------
  void on_shortcut(std::string_view name, bool pressed);
  void on_menu_item(const std::string& id);
  void on_icon_primary_click();
  // A later start asked for the window, with the activation token its launcher gave it.
  void show_for_later_start(const std::string& activation_token);

 private:
  void perform(const ShellReaction& r);

  // ---- ShellOperationHost (main thread) -----------------------------------------------
  void show_window() override { show_main_window(); }
  [[nodiscard]] Status write_clipboard(const std::string& text) override;
  void exit_soon(int code) override;
  [[nodiscard]] Status restart_soon() override;
  void choose_folder(const std::string& title, Answer answer) override;
  void run_in_background(std::function<void()> work) override;
  UpdateService& updates() override { return updater_; }

  Parts parts_;
  UpdateService updater_;
};

}  // namespace velmora::shell
