#include "shell/gtk/gtk_shell.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/app_ctx.h"
#include "app/dispatcher.h"
#include "app/shell_reactions.h"
#include "app/startup.h"
#include "base/worker_pool.h"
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

bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// The whole shell, wired once. Each part takes references to the parts declared before it;
// the bridge, tray and shortcuts reach ops_, declared last, only through callbacks, which
// first run once the main loop does.
class GtkShell {
 public:
  GtkShell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config)
      : ctx_(ctx),
        pool_(pool),
        debug_bridge_(env_flag("VELMORA_DEBUG_BRIDGE")),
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
        bridge_(
            main_, {.debug = debug_bridge_, .bench = env_flag("VELMORA_BENCH")},
            {.command =
                 [this](CommandRequest request) {
                   return dispatch_command(DispatchEnv{ctx_, ops_, pool_}, std::move(request));
                 },
             .shell_operation = [this](const BridgeCall& call, const Bridge::ReplyPtr& reply) { ops_.run_shell_operation(call, reply); }}),
        tray_(ctx, {.menu_item = [this](const std::string& id) { ops_.on_menu_item(id); },
                    .primary_click = [this] { ops_.on_icon_primary_click(); }}),
        shortcuts_([this](std::string_view name, bool pressed) { ops_.on_shortcut(name, pressed); }),
        ops_({.main = main_,
              .pool = pool_,
              .window = window_,
              .bridge = bridge_,
              .tray = tray_,
              .shortcuts = shortcuts_,
              .quit = [this](int code) { quit(code); },
              .act_without_page = [this](const ShellReaction& r) { return launch_without_page(r); }},
             config.updater),
        residency_(window_, {.release_after_ms = page_release_delay_ms(), .debug = debug_bridge_, .bench = env_flag("VELMORA_BENCH")}),
        profiles_watch_(window_, ctx_, ops_) {}
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Window and page (none yet when started hidden); an error when the shell cannot be built.
  Status build() { return window_.build(scheme_, bridge_); }

  // The set-up hook: shortcuts, tray menu and icon, close-to-tray.
  Status setup_hook() {
    // 1. Shortcuts from the stored preference; failures are ignored by design.
    velmora::apply_global_shortcuts(shortcuts_, preferences_snapshot(ctx_).global_shortcuts_enabled);

    // 2-3. Tray icon "main" with the menu built from the profile list.
    if (Status tray = tray_.create(); !tray) return tray;

    // 4. Closing the main window only hides it, or minimises it where no tray shows.
    watch_tray_host();
    window_.hide_on_close(&tray_host_present);
    // 5. A later start of Velmora shows this one's window.
    on_show_requested([this](const std::string& token) { ops_.show_for_later_start(token); });

    // 6. Hidden for long, the page goes; a WebDriver session keeps its page.
    if (!dev_switches().automation) residency_.watch(start_hidden_);
    // 7. While shown, the back-end tells the page when its list is out of date (after the
    // residency, whose show handler builds the page first).
    profiles_watch_.watch();
    return {};
  }

  int run() {
    gtk_main();
    return exit_code_;
  }

 private:
  // The tray's launch items and "launch-last" launch through the back-end directly.
  bool launch_without_page(const ShellReaction& r) {
    auto id = launch_requested(r, ctx_);
    if (!id) return false;
    if (id->empty()) return true;
    if (debug_bridge_) std::fprintf(stderr, "[velmora] launch without a page %s\n", id->c_str());
    json args = json::object();
    args["id"] = *id;
    dispatch_command(DispatchEnv{ctx_, ops_, pool_},
                     CommandRequest{"launch_profile", std::move(args), [debug = debug_bridge_](velmora::Reply reply) {
                                      if (!reply.ok)
                                        std::fprintf(stderr, "[velmora] launch failed: %s\n", reply.error.c_str());
                                      else if (debug)
                                        std::fprintf(stderr, "[velmora] launch without a page -> ok\n");
                                    }});
    return true;
  }

  void quit(int code) {
    exit_code_ = code;
    gtk_main_quit();
  }

  AppCtx& ctx_;
  WorkerPool& pool_;
  MainThread main_;
  bool debug_bridge_;
  bool start_hidden_;
  int exit_code_ = 0;
  MainWindow window_;
  AssetScheme scheme_;
  Bridge bridge_;
  Tray tray_;
  KeybinderShortcuts shortcuts_;
  ShellOps ops_;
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
  if (Status built = shell->build(); !built) fatal_stop("failed to run Velmora desktop shell", built.error().message());
  bench_mark("window-built");
  if (Status set_up = shell->setup_hook(); !set_up) fatal_stop("failed to run Velmora desktop shell", set_up.error().message());
  bench_mark("main-loop");
  int code = shell->run();
  // The shell object stays alive until exit: worker threads may still hold replies to it.
  (void)shell.release();
  return code;
}

}  // namespace velmora::shell
