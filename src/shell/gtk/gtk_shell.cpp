#include "shell/gtk/gtk_shell.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_ctx.h"
#include "app/dispatcher.h"
#include "app/shell_port.h"
#include "app/shell_reactions.h"
#include "app/startup.h"
#include "app/tray_model.h"
#include "base/worker_pool.h"
#include "shell/assets.h"
#include "shell/bridge_protocol.h"
#include "shell/gtk/keybinder_shortcuts.h"
#include "shell/update_service.h"
#include "shell/updater/install.h"

namespace velmora::shell {

namespace {

bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// Wall-clock microseconds, comparable with `date +%s%N` in the benchmark scripts.
long long wall_us() { return static_cast<long long>(g_get_real_time()); }

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// Runs `fn` on the GTK main thread: at once when already there, else from an idle source.
void invoke_on_main(std::thread::id main_id, std::function<void()> fn) {
  if (std::this_thread::get_id() == main_id) {
    fn();
    return;
  }
  auto* boxed = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

GdkPixbuf* load_icon_pixbuf(std::string_view key) {
  const EmbeddedAsset* asset = find_icon(key);
  if (!asset) return nullptr;
  auto bytes = inflate_asset(*asset);
  if (!bytes) return nullptr;
  GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  GError* error = nullptr;
  if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), &error) ||
      !gdk_pixbuf_loader_close(loader.get(), &error)) {
    g_clear_error(&error);
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  return pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
}

class GtkShell final : public ShellPort {
 public:
  GtkShell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config)
      : ctx_(ctx),
        pool_(pool),
        config_(config),
        updater_(config.updater),
        shortcuts_([this](std::string_view name, bool pressed) { perform(react_to_shortcut(name, pressed)); }),
        main_thread_(std::this_thread::get_id()),
        debug_bridge_(env_flag("VELMORA_DEBUG_BRIDGE")),
        bench_(env_flag("VELMORA_BENCH")),
        automation_(env_flag("VELMORA_AUTOMATION")) {}

  // ---- ShellPort (any thread) ---------------------------------------------------------
  void emit_event(const std::string& name, const json& payload) override {
    std::string script = event_script(name, payload);
    if (debug_bridge_) {
      std::fprintf(stderr, "[velmora] event %s %s\n", name.c_str(), payload.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
    }
    on_main([this, script = std::move(script)] {
      if (!view_) return;
      webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    });
  }
  void refresh_tray_menu() override {
    on_main([this] {
      if (indicator_) install_tray_menu();
    });
  }
  void apply_global_shortcuts(bool enabled) override {
    on_main([this, enabled] { velmora::apply_global_shortcuts(shortcuts_, enabled); });
  }
  void show_main_window() override {
    on_main([this] {
      if (!window_) return;
      gtk_widget_show(window_);
      gtk_window_deiconify(GTK_WINDOW(window_));
      if (auto t = shortcuts_.press_time()) {
        gtk_window_present_with_time(GTK_WINDOW(window_), static_cast<guint32>(t));
      } else {
        gtk_window_present(GTK_WINDOW(window_));
      }
    });
  }
  void spawn_background(std::function<void()> work) override { pool_.submit(std::move(work)); }

  // ---- life cycle ---------------------------------------------------------------------
  // Window and page; false with a description when the shell cannot be built.
  bool build(std::string& error);
  // The set-up hook: shortcuts, tray menu and icon, close-to-tray.
  bool setup_hook(std::string& error);
  int run() {
    gtk_main();
    return exit_code_;
  }

 private:
  void on_main(std::function<void()> fn) { invoke_on_main(main_thread_, std::move(fn)); }
  void perform(const ShellReaction& r) {
    carry_out(r, *this, [this] {
      if (window_) gtk_widget_hide(window_);
    });
  }
  void quit(int code) {
    exit_code_ = code;
    gtk_main_quit();
  }

  // ---- page ---------------------------------------------------------------------------
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

  // ---- bridge -------------------------------------------------------------------------
  // One reply channel per page request; answers exactly once, from any thread, and answers
  // with an error if it is dropped unanswered.
  struct PendingReply {
    GtkShell* shell;
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    std::string cmd;
    std::atomic<bool> answered{false};

    PendingReply(GtkShell* s, WebKitScriptMessageReply* r, JSCContext* c, std::string name)
        : shell(s), reply(webkit_script_message_reply_ref(r)), js(JSC_CONTEXT(g_object_ref(c))), cmd(std::move(name)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
      if (!answered.load()) answer(err_envelope("command " + cmd + " ended without a reply"));
      release(shell, reply, js);
    }
    void answer(json envelope) {
      if (answered.exchange(true)) return;
      std::string text = envelope.dump(-1, ' ', false, json::error_handler_t::replace);
      bool ok = envelope.contains("ok");
      if (shell->debug_bridge_) std::fprintf(stderr, "[velmora] command %s -> %s\n", cmd.c_str(), ok ? "ok" : text.c_str());
      auto* r = webkit_script_message_reply_ref(reply);
      auto* c = JSC_CONTEXT(g_object_ref(js));
      GtkShell* s = shell;
      bool list = cmd == "list_profiles";
      s->on_main([s, r, c, text = std::move(text), list] {
        JSCValue* v = jsc_value_new_from_json(c, text.c_str());
        webkit_script_message_reply_return_value(r, v);
        g_object_unref(v);
        release(s, r, c);
        if (list) s->after_list_reply();
      });
    }
    static void release(GtkShell* s, WebKitScriptMessageReply* r, JSCContext* c) {
      s->on_main([r, c] {
        webkit_script_message_reply_unref(r);
        g_object_unref(c);
      });
    }
  };
  using ReplyPtr = std::shared_ptr<PendingReply>;

  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void run_shell_operation(const BridgeCall& call, const ReplyPtr& reply);
  void after_list_reply();

  // ---- tray ---------------------------------------------------------------------------
  void install_tray_menu();
  GtkWidget* build_gtk_menu(const TrayMenu& model);
  void on_menu_item(const std::string& id) {
    if (id == kTrayQuitId) {
      quit(0);
      return;
    }
    perform(react_to_menu_item(id));
  }
  void on_icon_primary_click() {
    std::optional<bool> visible;
    if (window_) visible = gtk_widget_get_visible(window_) != FALSE;
    perform(react_to_icon_click(visible));
  }
  static GtkStatusIcon* fallback_icon(AppIndicator* indicator);
  static void unfallback_icon(AppIndicator* indicator, GtkStatusIcon* icon);
  std::string write_tray_icon_file();

  AppCtx& ctx_;
  WorkerPool& pool_;
  const ShellConfig& config_;
  UpdateService updater_;
  KeybinderShortcuts shortcuts_;
  std::thread::id main_thread_;
  bool debug_bridge_;
  bool bench_;
  bool automation_;
  bool first_command_seen_ = false;
  bool list_drawn_reported_ = false;
  int exit_code_ = 0;

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;  // owned by the indicator; kept for the fallback icon's popup
  GtkWidget* secondary_target_ = nullptr;

  static GtkShell* instance_;  // for the tray fallback hooks, which carry no user data
};

GtkShell* GtkShell::instance_ = nullptr;

// ---- page -------------------------------------------------------------------------------

bool GtkShell::build(std::string& error) {
  instance_ = this;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, std::string(kMainWindowLabel).c_str());
  gtk_window_set_title(GTK_WINDOW(window_), std::string(kMainWindowTitle).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), kWindowWidth, kWindowHeight);
  GdkGeometry hints{};
  hints.min_width = kWindowMinWidth;
  hints.min_height = kWindowMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_wmclass(GTK_WINDOW(window_), "velmora", "Velmora");

  GList* icons = nullptr;
  for (const char* key : {"/32x32.png", "/128x128.png", "/128x128@2x.png"}) {
    if (GdkPixbuf* p = load_icon_pixbuf(key)) icons = g_list_append(icons, p);
  }
  if (icons) {
    gtk_window_set_default_icon_list(icons);
    gtk_window_set_icon_list(GTK_WINDOW(window_), icons);
    g_list_free_full(icons, g_object_unref);
  }

  WebKitWebContext* web = webkit_web_context_new();
  // One page from memory, no history to go back to: a browser's caches would only cost memory.
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(web, std::string(kAppScheme).c_str(), &GtkShell::on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());
  if (automation_) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(&GtkShell::on_automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::velmora", G_CALLBACK(&GtkShell::on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, std::string(kBridgeHandlerName).c_str(),
                                                                                nullptr)) {
    error = "cannot register the page bridge";
    return false;
  }

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                       "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr));
  g_object_unref(web);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, env_flag("VELMORA_DEVTOOLS"));
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(&GtkShell::on_permission_request), this);
  if (automation_) {
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<GtkShell*>(self)->quit(0); }), this);
  }
  if (debug_bridge_) {
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                       if (e == WEBKIT_LOAD_FINISHED) std::fprintf(stderr, "[velmora] page loaded %s\n", webkit_web_view_get_uri(v));
                     }),
                     nullptr);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, config_.start_uri.c_str());
  // Started hidden (at login), the page still loads so that events and the tray work; the
  // window appears when the user asks for it.
  if (config_.start_hidden)
    gtk_widget_show(GTK_WIDGET(view_));
  else
    gtk_widget_show_all(window_);
  return true;
}

void GtkShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const EmbeddedAsset* asset = nullptr;
  std::string key;
  if (uri && is_app_uri(uri)) {
    key = asset_key_for(webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/");
    asset = find_asset(key);
  }
  std::optional<std::string> body = asset ? inflate_asset(*asset) : std::nullopt;
  int status = 200;
  const char* reason = "OK";
  std::string_view mime = mime_type_for(key);
  if (!body) {
    status = 404;
    reason = "Not Found";
    mime = "text/plain";
    body = "not found";
  }
  if (shell->debug_bridge_) std::fprintf(stderr, "[velmora] asset %s %d\n", uri ? uri : "?", status);
  GBytes* bytes = g_bytes_new(body->data(), body->size());
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body->size())));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(mime).c_str());
  // The header list replaces what set_content_type stored, so the type goes in it as well;
  // without it a stylesheet is refused under nosniff.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(mime).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", shell->config_.content_security_policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // default handling
  // A new window or an address outside the app's origin goes nowhere; external addresses
  // reach the browser only through the open_external command.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
  if (uri && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kProductName).c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     return static_cast<GtkShell*>(data)->view_;
                   }),
                   self);
}

// ---- bridge -----------------------------------------------------------------------------

gboolean GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<GtkShell*>(self)->handle_message(value, reply);
  return TRUE;  // the reply is answered, possibly later
}

void GtkShell::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  if (bench_ && !first_command_seen_) std::fprintf(stderr, "[velmora] bench first-command %lld\n", wall_us());
  first_command_seen_ = true;

  char* text = (value && !jsc_value_is_undefined(value)) ? jsc_value_to_json(value, 0) : nullptr;
  std::string message = text ? text : "";
  g_free(text);
  auto parsed = parse_bridge_request(message);
  std::string name = std::holds_alternative<BridgeCall>(parsed) ? std::get<BridgeCall>(parsed).cmd : std::string("?");
  auto pending = std::make_shared<PendingReply>(this, reply, jsc_value_get_context(value), name);
  if (auto* rejected = std::get_if<BridgeRejection>(&parsed)) {
    pending->answer(err_envelope(rejected->text));
    return;
  }
  BridgeCall call = std::move(std::get<BridgeCall>(parsed));

  // Only the app's own page may call anything: the view never navigates elsewhere, but a
  // page that somehow got there must not reach the back-end.
  const char* page_uri = webkit_web_view_get_uri(view_);
  if (!page_uri || !is_app_uri(page_uri)) {
    pending->answer(err_envelope(not_allowed_text(call.cmd)));
    return;
  }
  if (debug_bridge_) std::fprintf(stderr, "[velmora] request %s\n", call.cmd.c_str());

  if (is_shell_operation(call.cmd)) {
    run_shell_operation(call, pending);
    return;
  }
  std::string cmd = call.cmd;
  CommandRequest request{std::move(call.cmd), std::move(call.args),
                         [pending](Reply r) { pending->answer(r.ok ? ok_envelope(std::move(r.value)) : err_envelope(r.error)); }};
  if (!dispatch_command(DispatchEnv{ctx_, *this, pool_}, std::move(request))) {
    pending->answer(err_envelope(command_not_found_text(cmd)));
  }
}

void GtkShell::after_list_reply() {
  if (!bench_ || list_drawn_reported_ || !view_) return;
  list_drawn_reported_ = true;
  // Two animation frames after the reply: the page has rendered the list and it was painted.
  const char* body = "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;";
  webkit_web_view_call_async_javascript_function(
      view_, body, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject*, GAsyncResult*, gpointer) { std::fprintf(stderr, "[velmora] bench list-drawn %lld\n", wall_us()); }, nullptr);
}

void GtkShell::run_shell_operation(const BridgeCall& call, const ReplyPtr& reply) {
  if (call.cmd == ops::kWindowShow) {
    show_main_window();
    reply->answer(ok_envelope(nullptr));
  } else if (call.cmd == ops::kClipboardWriteText) {
    auto text = clipboard_text_arg(call.args);
    if (auto* r = std::get_if<BridgeRejection>(&text)) {
      reply->answer(err_envelope(r->text));
      return;
    }
    const std::string& t = std::get<std::string>(text);
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), t.c_str(), static_cast<gint>(t.size()));
    reply->answer(ok_envelope(nullptr));
  } else if (call.cmd == ops::kProcessExit) {
    auto code = exit_code_arg(call.args);
    if (auto* r = std::get_if<BridgeRejection>(&code)) {
      reply->answer(err_envelope(r->text));
      return;
    }
    reply->answer(ok_envelope(nullptr));
    int c = std::get<int>(code);
    // Leave the reply a moment to reach the page before the loop ends.
    g_timeout_add_full(G_PRIORITY_DEFAULT, 100, [](gpointer d) -> gboolean {
      auto* self = instance_;
      self->quit(GPOINTER_TO_INT(d));
      return G_SOURCE_REMOVE;
    }, GINT_TO_POINTER(c), nullptr);
  } else if (call.cmd == ops::kProcessRestart) {
    // The file's path, not /proc/self/exe: after an update that link still names the old,
    // replaced program, and re-executing it would bring the old version back.
    std::string exe = updater::current_executable().string();
    if (exe.empty() || access(exe.c_str(), X_OK) != 0) {
      reply->answer(err_envelope("cannot restart Velmora: its program file was not found"));
      return;
    }
    reply->answer(ok_envelope(nullptr));
    auto* path = new std::string(std::move(exe));
    // Leave the reply a moment to reach the page; the program starts again with no options.
    g_timeout_add_full(G_PRIORITY_DEFAULT, 100, [](gpointer d) -> gboolean {
      auto* exe_path = static_cast<std::string*>(d);
      std::fflush(nullptr);
      char* argv[] = {const_cast<char*>("velmora"), nullptr};
      execv(exe_path->c_str(), argv);
      std::fprintf(stderr, "[velmora] restart failed: %s\n", std::strerror(errno));
      return G_SOURCE_REMOVE;
    }, path, [](gpointer d) { delete static_cast<std::string*>(d); });
  } else if (call.cmd == ops::kUpdaterCheck) {
    pool_.submit([this, reply] {
      auto result = updater_.check();
      reply->answer(result ? ok_envelope(std::move(*result)) : err_envelope(result.error()));
    });
  } else if (call.cmd == ops::kUpdaterDownloadAndInstall) {
    pool_.submit([this, reply] {
      auto result = updater_.download_and_install();
      reply->answer(result ? ok_envelope(nullptr) : err_envelope(result.error()));
    });
  } else {
    reply->answer(err_envelope(command_not_found_text(call.cmd)));
  }
}

// ---- tray -------------------------------------------------------------------------------

GtkWidget* GtkShell::build_gtk_menu(const TrayMenu& model) {
  GtkWidget* menu = gtk_menu_new();
  for (const auto& item : model) {
    GtkWidget* w = nullptr;
    switch (item.type) {
      case TrayMenuItem::Type::Separator: w = gtk_separator_menu_item_new(); break;
      case TrayMenuItem::Type::Submenu:
        w = gtk_menu_item_new_with_label(item.text.c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), build_gtk_menu(item.children));
        break;
      case TrayMenuItem::Type::Item:
      case TrayMenuItem::Type::Quit:
        // Plain labels: a profile name with "_" must not turn into a mnemonic.
        w = gtk_menu_item_new_with_label(item.text.c_str());
        g_object_set_data_full(G_OBJECT(w), "velmora-id", g_strdup(item.id.c_str()), g_free);
        g_signal_connect(w, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer self) {
                           const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(mi), "velmora-id"));
                           static_cast<GtkShell*>(self)->on_menu_item(id ? id : "");
                         }),
                         this);
        if (item.id == kTrayShowId) secondary_target_ = w;
        break;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  }
  gtk_widget_show_all(menu);
  return menu;
}

void GtkShell::install_tray_menu() {
  TrayMenu model = build_tray_menu(ctx_);
  menu_ = build_gtk_menu(model);
  app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  // Desktops with a StatusNotifier host open the menu on a primary click; their middle click
  // (SecondaryActivate) reaches this item, so it at least brings the window back.
  if (secondary_target_) app_indicator_set_secondary_activate_target(indicator_, secondary_target_);
}

std::string GtkShell::write_tray_icon_file() {
  // StatusNotifier hosts take an icon name and a theme folder, so the icon must be a file.
  const EmbeddedAsset* asset = find_icon("/128x128.png");
  if (!asset) return {};
  auto bytes = inflate_asset(*asset);
  if (!bytes) return {};
  std::string dir = std::string(g_get_user_runtime_dir()) + "/velmora-" + std::to_string(getuid()) + "/icons";
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return {};
  std::string file = dir + "/velmora.png";
  if (!g_file_set_contents(file.c_str(), bytes->data(), static_cast<gssize>(bytes->size()), nullptr)) return {};
  return dir;
}

GtkStatusIcon* GtkShell::fallback_icon(AppIndicator*) {
  // XEmbed tray (no StatusNotifier watcher): a status icon of our own, so that the primary
  // click toggles the window and the secondary click opens the menu.
  GtkShell* self = instance_;
  GtkStatusIcon* icon = nullptr;
  if (GdkPixbuf* p = load_icon_pixbuf("/32x32.png")) {
    icon = gtk_status_icon_new_from_pixbuf(p);
    g_object_unref(p);
  } else {
    icon = gtk_status_icon_new_from_icon_name("application-x-executable");
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_status_icon_set_tooltip_text(icon, "Velmora");
  gtk_status_icon_set_title(icon, "Velmora");
  gtk_status_icon_set_visible(icon, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_signal_connect(icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer) { instance_->on_icon_primary_click(); }), nullptr);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer) {
                     if (instance_->menu_) gtk_menu_popup_at_pointer(GTK_MENU(instance_->menu_), nullptr);
                   }),
                   nullptr);
  (void)self;
  return icon;
}

void GtkShell::unfallback_icon(AppIndicator*, GtkStatusIcon* icon) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_status_icon_set_visible(icon, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(icon);
}

bool GtkShell::setup_hook(std::string& error) {
  // 1. Shortcuts from the stored preference; failures are ignored by design.
  velmora::apply_global_shortcuts(shortcuts_, preferences_snapshot(ctx_).global_shortcuts_enabled);

  // 2-3. Tray icon "main" with the menu built from the profile list.
  auto* klass = static_cast<AppIndicatorClass*>(g_type_class_ref(APP_INDICATOR_TYPE));
  klass->fallback = &GtkShell::fallback_icon;
  klass->unfallback = &GtkShell::unfallback_icon;
  std::string theme_dir = write_tray_icon_file();
  indicator_ = theme_dir.empty() ? app_indicator_new("main", "application-x-executable", APP_INDICATOR_CATEGORY_APPLICATION_STATUS)
                                 : app_indicator_new_with_path("main", "velmora", APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                               theme_dir.c_str());
  g_type_class_unref(klass);
  if (!indicator_) {
    error = "cannot create the tray icon";
    return false;
  }
  app_indicator_set_title(indicator_, "Velmora");
  install_tray_menu();
  if (!menu_) {
    error = "cannot build the tray menu";
    return false;
  }
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);

  // 4. Closing the main window only hides it.
  if (window_) {
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                       gtk_widget_hide(w);
                       return TRUE;
                     }),
                     nullptr);
  }
  return true;
}

}  // namespace

int run_gtk_shell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config) {
  // No command-line options: GTK gets no argv to parse either.
  if (!gtk_init_check(nullptr, nullptr)) fatal_stop("failed to run Velmora desktop shell", "cannot open a display");
  g_set_prgname("velmora");
  g_set_application_name("Velmora");
  auto shell = std::make_unique<GtkShell>(ctx, pool, config);
  std::string error;
  if (!shell->build(error)) fatal_stop("failed to run Velmora desktop shell", error);
  if (!shell->setup_hook(error)) fatal_stop("failed to run Velmora desktop shell", error);
  int code = shell->run();
  // The shell object stays alive until exit: worker threads may still hold replies to it.
  (void)shell.release();
  return code;
}

}  // namespace velmora::shell
