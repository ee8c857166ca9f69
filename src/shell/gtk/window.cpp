#include "shell/gtk/window.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/log.h"
#include "shell/assets.h"
#include "shell/bench_marks.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/scheme.h"
#include "shell/gtk/ui_without_gl.h"
#include "shell/shell_config.h"

// Last: Xlib's macros (Status, None…) would clash with names in the headers above.
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
// Not used here, and it would turn velmora::Status into int.
#undef Status
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace velmora::shell {

namespace {

constexpr guint kPageMemoryLimitMiB = 256;

// How long a window just mapped is left to reach the front before it is mapped again.
constexpr gint64 kMapSettleUs = 1'000'000;

bool on_wayland([[maybe_unused]] GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(display);
#else
  return false;
#endif
}

void set_window_icons(GtkWindow* window) {
  GObjectListPtr icons;
  for (const char* key : {"/32x32.png", "/128x128.png", "/128x128@2x.png"}) {
    if (GObjectPtr<GdkPixbuf> p = load_icon_pixbuf(key)) icons.reset(g_list_append(icons.release(), p.release()));
  }
  if (icons) {
    gtk_window_set_default_icon_list(icons.get());
    gtk_window_set_icon_list(window, icons.get());
  }
}

// The page keeps nothing on disk (no storage, no caches), so its data lives in memory only
// and no databases are opened. Its web process trims its caches early: the page is small
// and a browser's thresholds are sized for many tabs.
WebKitWebContext* new_web_context() {
  GOwned<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_free> pressure(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(pressure.get(), kPageMemoryLimitMiB);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure.get(), 0.33);
  webkit_memory_pressure_settings_set_strict_threshold(pressure.get(), 0.5);
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new_ephemeral());
  return WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), "memory-pressure-settings", pressure.get(), nullptr));
}

// Features the page never uses, each of which costs memory or start-up when on. The page
// has no 3D, video or canvas work, so drawing without GPU compositing looks the same, and
// lets this process do without GL (ui_without_gl.h).
// The page's dark background; its light one is white, GTK's and WebKit's own default.
constexpr GdkRGBA kDarkPageBackground{0x16 / 255.0, 0x18 / 255.0, 0x20 / 255.0, 1.0};

// GTK's two hints of a dark desktop; shell_config's starts_dark() weighs them.
std::pair<bool, std::string> desktop_dark_hints() {
  GtkSettings* gtk = gtk_settings_get_default();
  if (!gtk) return {false, {}};
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(gtk, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
  std::string name = theme_name ? theme_name : "";
  g_free(theme_name);
  return {prefer_dark != FALSE, name};
}

void paint_window_dark(GtkWidget* window) {
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_data(css.get(), "window { background-color: #161820; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void apply_light_settings(WebKitSettings* settings) {
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_dns_prefetching(settings, FALSE);
  webkit_settings_set_enable_html5_database(settings, FALSE);
  webkit_settings_set_enable_html5_local_storage(settings, FALSE);
}

// The work area (logical pixels) of the monitor the window is on, or of the primary monitor
// before the window has one; nullopt when the display names none.
std::optional<GdkRectangle> work_area(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  if (!display) return std::nullopt;
  GdkWindow* own = gtk_widget_get_window(window);
  GdkMonitor* monitor = own ? gdk_display_get_monitor_at_window(display, own) : gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return area;
}

// The minimum size never exceeds the work area (at 200 % a 1920x1080 screen has 960x540
// logical pixels, less than the page's comfortable size): below that the page scrolls. The
// default size shrinks to the work area too.
void fit_window_to_work_area(GtkWidget* window) {
  const std::optional<GdkRectangle> area = work_area(window);
  GdkGeometry hints{};
  hints.min_width = area ? std::min(kWindowMinWidth, area->width) : kWindowMinWidth;
  hints.min_height = area ? std::min(kWindowMinHeight, area->height) : kWindowMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (!area) return;
  if (!gtk_widget_get_realized(window)) {
    gtk_window_set_default_size(GTK_WINDOW(window), std::min(kWindowWidth, area->width), std::min(kWindowHeight, area->height));
    return;
  }
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window), &width, &height);
  if (width > area->width || height > area->height)
    gtk_window_resize(GTK_WINDOW(window), std::min(width, area->width), std::min(height, area->height));
}

}  // namespace

GObjectPtr<GdkPixbuf> load_icon_pixbuf(std::string_view key) {
  const EmbeddedAsset* asset = find_icon(key);
  if (!asset) return nullptr;
  auto bytes = inflate_asset(*asset);
  if (!bytes) return nullptr;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  GErrorPtr error;
  if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), error.out()) ||
      !gdk_pixbuf_loader_close(loader.get(), error.out())) {
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  return pixbuf ? ref_object(pixbuf) : nullptr;
}

bool MainWindow::dark() const {
  const std::optional<bool> stored = options_.dark_theme ? options_.dark_theme() : std::nullopt;
  if (stored) return *stored;
  const auto [prefer_dark, theme_name] = desktop_dark_hints();
  return starts_dark(std::nullopt, prefer_dark, theme_name);
}

Status MainWindow::build(AssetScheme& scheme, Bridge& bridge) {
  scheme_ = &scheme;
  bridge_ = &bridge;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, std::string(kMainWindowLabel).c_str());
  gtk_window_set_title(GTK_WINDOW(window_), std::string(kMainWindowTitle).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), kWindowWidth, kWindowHeight);
  fit_window_to_work_area(window_);
  // Again on the monitor the window lands on, and when it moves to another one.
  g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) { fit_window_to_work_area(w); }), nullptr);
  g_signal_connect(window_, "screen-changed", G_CALLBACK(+[](GtkWidget* w, GdkScreen*, gpointer) { fit_window_to_work_area(w); }), nullptr);
  gtk_window_set_wmclass(GTK_WINDOW(window_), "velmora", "Velmora");
  if (dark()) paint_window_dark(window_);

  if (bench_enabled()) {
    g_signal_connect(window_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                       bench_mark("window-mapped");
                       return FALSE;
                     }),
                     nullptr);
  }
  // The page first: its web process then starts while the rest of the shell is set up.
  // Started hidden (at login) there is no page, hence no web engine, until the window is
  // first shown: the tray, the shortcuts and the back-end need none, and most starts are
  // that one. An automation session drives the page, so it gets one at once.
  if (!options_.start_hidden || options_.automation) {
    if (Status built = build_page(); !built) return built;
  }
  set_window_icons(GTK_WINDOW(window_));
  if (!options_.start_hidden) {
    gtk_widget_show_all(window_);
    mapped_at_ = g_get_monotonic_time();
  }
  return {};
}

Status MainWindow::build_page() {
  if (view_) return {};
  GObjectPtr<WebKitWebContext> web(new_web_context());
  // One page from memory, no history to go back to: a browser's caches would only cost memory.
  webkit_web_context_set_cache_model(web.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  scheme_->register_on(web.get());
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web.get(), TRUE);
    g_signal_connect(web.get(), "automation-started", G_CALLBACK(&MainWindow::on_automation_started), this);
  }

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  if (Status listening = bridge_->listen(content.get()); !listening) return listening;

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web.get(), "user-content-manager", content.get(),
                                       "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  web.reset();  // the view holds both from here on
  content.reset();
  bridge_->set_page(view_);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, options_.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  apply_light_settings(settings);
  if (dark()) webkit_web_view_set_background_color(view_, &kDarkPageBackground);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&MainWindow::on_decide_policy), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(&MainWindow::on_permission_request), this);
  if (options_.automation) {
    g_signal_connect(view_, "close",
                     G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<MainWindow*>(self)->options_.on_automation_close(); }),
                     this);
  }
  if (options_.debug) {
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                       if (e != WEBKIT_LOAD_FINISHED) return;
                       const char* uri = webkit_web_view_get_uri(v);
                       log_line(std::string("page loaded ") + (uri ? uri : "?"));
                     }),
                     nullptr);
  }
  if (bench_enabled()) {
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer) {
                       if (e == WEBKIT_LOAD_COMMITTED) bench_mark("load-committed");
                       if (e == WEBKIT_LOAD_FINISHED) bench_mark("load-finished");
                     }),
                     nullptr);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // The view has made its (failed) attempt at a GL display by being realized; the web
  // process, started by the load, needs the driver.
  gtk_widget_realize(GTK_WIDGET(view_));
  let_children_use_gl_driver();
  bench_mark("view-created");
  webkit_web_view_load_uri(view_, options_.start_uri.c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  return {};
}

void MainWindow::release_page() {
  if (!view_) return;
  bridge_->set_page(nullptr);
  WebKitWebView* view = view_;
  view_ = nullptr;
  // The window held the only reference: the view, its context and its web process go.
  gtk_widget_destroy(GTK_WIDGET(view));
}

void MainWindow::hide_on_close(std::function<bool()> tray_shown) {
  if (!window_) return;
  tray_shown_ = std::move(tray_shown);
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer self) -> gboolean {
                     const auto& tray_shown = static_cast<MainWindow*>(self)->tray_shown_;
                     if (!tray_shown || tray_shown()) {
                       gtk_widget_hide(w);
                     } else {
                       gtk_window_iconify(GTK_WINDOW(w));
                     }
                     return TRUE;
                   }),
                   this);
}

void MainWindow::present(std::uint32_t event_time, std::string_view activation_token) {
  if (!window_) return;
  GtkWindow* window = GTK_WINDOW(window_);
  GdkDisplay* display = gtk_widget_get_display(window_);
  if (on_wayland(display) && gtk_widget_get_visible(window_) && !gtk_window_is_active(window) &&
      g_get_monotonic_time() - mapped_at_ > kMapSettleUs) {
    // Wayland gives a program no way to un-minimise its window (nor to learn that it is
    // minimised), and GNOME only flags a window that asks for the focus without a token it
    // accepts. A window mapped afresh comes up in front, on every compositor. One mapped a
    // moment ago is on its way there already (the page asks to show it too).
    gtk_widget_hide(window_);
  }
  // The desktop's permission to take the focus, used by the present below.
  if (!activation_token.empty()) gtk_window_set_startup_id(window, std::string(activation_token).c_str());
  if (!gtk_widget_get_visible(window_)) mapped_at_ = g_get_monotonic_time();
  gtk_widget_show(window_);
  gtk_window_deiconify(window);
  guint32 time = event_time;
#ifdef GDK_WINDOWING_X11
  // A request that came without a timestamp (a tray menu item, a later start) is the user's
  // action of just now; X window managers refuse the focus to a request of time 0.
  if (time == 0 && GDK_IS_X11_DISPLAY(display)) time = gdk_x11_get_server_time(gtk_widget_get_window(window_));
#endif
  gtk_window_present_with_time(window, time != 0 ? time : GDK_CURRENT_TIME);
}

void MainWindow::hide() {
  if (window_) gtk_widget_hide(window_);
}

std::optional<bool> MainWindow::visible() const {
  if (!window_) return std::nullopt;
  return gtk_widget_get_visible(window_) != FALSE;
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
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

gboolean MainWindow::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void MainWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  GOwned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), std::string(kProductName).c_str());
  webkit_automation_session_set_application_info(session, info.get());
  info.reset();
  g_signal_connect(
      session, "create-web-view",
      G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* { return static_cast<MainWindow*>(data)->view_; }), self);
}

}  // namespace velmora::shell
