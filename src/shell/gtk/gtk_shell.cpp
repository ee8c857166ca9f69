#include "shell/gtk/gtk_shell.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/app_ctx.h"
#include "app/startup.h"
#include "base/worker_pool.h"
#include "platform/env.h"
#include "shell/bench_marks.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/keybinder_shortcuts.h"
#include "shell/gtk/page_residency.h"
#include "shell/gtk/profiles_watch.h"
#include "shell/gtk/scheme.h"
#include "shell/gtk/shell_ops.h"
#include "shell/gtk/single_instance.h"
#include "shell/gtk/tray.h"
#include "shell/gtk/tray_host.h"
#include "shell/gtk/window.h"
#include "shell/shell_config.h"

namespace velmora::shell {

namespace {

// The whole shell, wired once. Each part takes references to the parts declared before it;
// the tray and shortcuts reach core_ and the host reaches bridge_, both declared later, only
// through callbacks, which first run once the main loop does.
class GtkShell final : public ShellRun {
 public:
  GtkShell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config)
      : ctx_(ctx),
        debug_bridge_(platform::env_flag("VELMORA_DEBUG_BRIDGE")),
        start_hidden_(config.start_hidden),
        window_({.start_uri = config.start_uri,
                 .automation = dev_switches().automation,
                 .devtools = dev_switches().devtools,
                 .debug = debug_bridge_,
                 .start_hidden = config.start_hidden,
                 .on_automation_close = [this] { quit(0); },
                 .dark_theme = [this]() -> std::optional<bool> {
                   const Theme theme = preferences_snapshot(ctx_).theme;
                   if (theme == Theme::System) return std::nullopt;
                   return theme == Theme::Dark;
                 }}),
        scheme_(config.content_security_policy, debug_bridge_),
        tray_(ctx,
              {.menu_item = [this](const std::string& id) { core_.on_menu_item(id); }, .primary_click = [this] { core_.on_icon_click(); }}),
        shortcuts_([this](std::string_view name, bool pressed) { core_.on_shortcut(name, pressed); }),
        host_({.main = main_,
               .pool = pool,
               .window = window_,
               .bridge = bridge_,
               .tray = tray_,
               .shortcuts = shortcuts_,
               .quit = [this](int code) { quit(code); }},
              config.updater),
        core_(ctx, pool, host_, {.debug = debug_bridge_}),
        bridge_(core_, {.bench = platform::env_flag("VELMORA_BENCH")}),
        residency_(window_,
                   {.release_after_ms = page_release_delay_ms(), .debug = debug_bridge_, .bench = platform::env_flag("VELMORA_BENCH")}),
        profiles_watch_(window_, ctx_, core_) {}
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  [[nodiscard]] ShellCore& core() { return core_; }

  // Window and page (none yet when started hidden).
  Status build() override { return window_.build(scheme_, bridge_); }

  // Tray menu and icon, close-to-tray, the hand-over of later starts, the page's residency.
  Status set_up() override {
    // Tray icon "main" with the menu built from the profile list.
    if (Status tray = tray_.create(); !tray) return tray;
    // Closing the main window only hides it, or minimises it where no tray shows.
    watch_tray_host();
    window_.hide_on_close(&tray_host_present);
    // A later start of Velmora shows this one's window.
    on_show_requested([this](const std::string& token) { host_.show_for_later_start(token); });
    // Hidden for long, the page goes; a WebDriver session keeps its page.
    if (!dev_switches().automation) residency_.watch(start_hidden_);
    // 7. While shown, the back-end tells the page when its list is out of date (after the
    // residency, whose show handler builds the page first).
    profiles_watch_.watch();
    return {};
  }

  int run_loop() override {
    gtk_main();
    return exit_code_;
  }

 private:
  void quit(int code) {
    exit_code_ = code;
    gtk_main_quit();
  }

  AppCtx& ctx_;
  MainThread main_;
  bool debug_bridge_;
  bool start_hidden_;
  int exit_code_ = 0;
  MainWindow window_;
  AssetScheme scheme_;
  Tray tray_;
  KeybinderShortcuts shortcuts_;
  GtkShellHost host_;
  ShellCore core_;
  Bridge bridge_;
  PageResidency residency_;
  ProfilesWatch profiles_watch_;
};

}  // namespace

int run_gtk_shell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config) {
  // No command-line options: GTK gets no argv to parse either.
  if (!gtk_init_check(nullptr, nullptr)) fatal_stop("failed to run Velmora desktop shell", "cannot open a display");
  g_set_prgname("velmora");
  g_set_application_name("Velmora");
  bench_mark("gtk-ready");
  auto shell = std::make_unique<GtkShell>(ctx, pool, config);
  ShellCore& core = shell->core();
  return run_shell(std::move(shell), core);
}

}  // namespace velmora::shell
