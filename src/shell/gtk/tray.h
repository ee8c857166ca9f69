#pragma once
// The tray icon: an Ayatana indicator carrying the menu built from the tray model, with a
// status icon of our own where only an XEmbed tray exists.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <functional>
#include <string>
#include <utility>

#include "app/tray_model.h"
#include "base/app_error.h"

namespace velmora {
struct AppCtx;
}  // namespace velmora

namespace velmora::shell {

class Tray {
 public:
  struct Handlers {
    // A menu item was chosen, the quit item included.
    std::function<void(const std::string& id)> menu_item;
    // The primary button on the fallback status icon.
    std::function<void()> primary_click;
  };

  Tray(AppCtx& ctx, Handlers handlers) : ctx_(ctx), handlers_(std::move(handlers)) {}
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Tray icon "main" with the menu built from the profile list; an error when the icon or
  // its menu cannot be made.
  [[nodiscard]] Status create();
  // Rebuilds the menu from the profile list; nothing before create().
  void refresh();

 private:
  void install_menu();
  GtkWidget* build_gtk_menu(const TrayMenu& model);
  static GtkStatusIcon* fallback_icon(AppIndicator* indicator);
  static void unfallback_icon(AppIndicator* indicator, GtkStatusIcon* icon);

  AppCtx& ctx_;
  Handlers handlers_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;  // owned by the indicator; kept for the fallback icon's popup
  GtkWidget* secondary_target_ = nullptr;

  static Tray* instance_;  // for the fallback hooks, which carry no user data
};

}  // namespace velmora::shell
