#pragma once
// The main window and the page inside it: window hints and icons, the web context and view
// with their settings, navigation and permission policy, and the automation hook.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/app_error.h"
#include "shell/gtk/gobject_ptr.h"

namespace velmora::shell {

class AssetScheme;
class Bridge;

// One of the program's embedded icons ("/32x32.png", ...); null when missing or unreadable.
[[nodiscard]] GObjectPtr<GdkPixbuf> load_icon_pixbuf(std::string_view key);

class MainWindow {
 public:
  struct Options {
    std::string start_uri;
    bool automation = false;    // accept WebDriver sessions (VELMORA_AUTOMATION)
    bool devtools = false;      // the web inspector (VELMORA_DEVTOOLS)
    bool debug = false;         // log finished page loads (VELMORA_DEBUG_BRIDGE)
    bool start_hidden = false;  // --hidden: the window and its page wait for the first show
    // An automation session closed the page.
    std::function<void()> on_automation_close;
    // The stored theme: true dark, false light, nullopt to follow the desktop. The window and
    // the view's background take it before the page paints, so a dark page never starts light.
    std::function<std::optional<bool>()> dark_theme;
  };

  explicit MainWindow(Options options) : options_(std::move(options)) {}
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Builds the window and its page, served by `scheme` and talking through `bridge`, and
  // shows it; an error when the page cannot be set up. Started hidden, the window has no
  // page until it is first shown (see build_page).
  [[nodiscard]] Status build(AssetScheme& scheme, Bridge& bridge);
  // The page can be dropped while the window is hidden (its web process ends with it) and
  // built again, in a web context of its own, before the window shows.
  [[nodiscard]] bool has_page() const { return view_ != nullptr; }
  [[nodiscard]] Status build_page();
  void release_page();
  [[nodiscard]] GtkWidget* widget() const { return window_; }
  // From then on closing the window hides it while `tray_shown()` says the desktop shows
  // the tray icon, and only minimises it otherwise, so that the program is never lost.
  void hide_on_close(std::function<bool()> tray_shown);

  // Shows the window, brought back from minimised and to the front. `event_time` is the X
  // server time of the key press that asked for it (0 when none did: the server's current
  // time is used then); `activation_token` is the desktop's permission to raise it, handed
  // over by a later start or a shortcut (empty when none came).
  void present(std::uint32_t event_time, std::string_view activation_token);
  void hide();
  // nullopt before the window exists.
  [[nodiscard]] std::optional<bool> visible() const;

 private:
  [[nodiscard]] bool dark() const;
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

  Options options_;
  std::function<bool()> tray_shown_;
  AssetScheme* scheme_ = nullptr;
  Bridge* bridge_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  gint64 mapped_at_ = 0;  // monotonic time of the last show of a hidden window
};

}  // namespace velmora::shell
