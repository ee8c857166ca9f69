#include "shell/gtk/tray.h"

#include <unistd.h>

#include <optional>

#include "shell/assets.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/window.h"

// Last: Xlib's macros (Status, None…) would clash with names in the headers above.
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
// Not used here, and it would turn velmora::Status into int.
#undef Status
#endif

namespace velmora::shell {

Tray* Tray::instance_ = nullptr;

namespace {

std::string write_tray_icon_file() {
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

}  // namespace

Status Tray::create() {
  instance_ = this;
  {
    GOwned<AppIndicatorClass, g_type_class_unref> klass(static_cast<AppIndicatorClass*>(g_type_class_ref(APP_INDICATOR_TYPE)));
    // An XEmbed icon only exists on X11: GtkStatusIcon cannot work on Wayland (each try
    // prints a Gtk-CRITICAL), so there no watcher means no icon.
    const bool x11 = GDK_IS_X11_DISPLAY(gdk_display_get_default());
    klass->fallback = x11 ? &Tray::fallback_icon : nullptr;
    klass->unfallback = x11 ? &Tray::unfallback_icon : nullptr;
    std::string theme_dir = write_tray_icon_file();
    indicator_ = theme_dir.empty()
                     ? app_indicator_new("main", "application-x-executable", APP_INDICATOR_CATEGORY_APPLICATION_STATUS)
                     : app_indicator_new_with_path("main", "velmora", APP_INDICATOR_CATEGORY_APPLICATION_STATUS, theme_dir.c_str());
  }
  if (!indicator_) {
    return fail(AppError::of<Err::TrayIconFailed>());
  }
  app_indicator_set_title(indicator_, "Velmora");
  install_menu();
  if (!menu_) {
    return fail(AppError::of<Err::TrayMenuFailed>());
  }
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

void Tray::refresh() {
  if (indicator_) install_menu();
}

void Tray::install_menu() {
  TrayMenu model = build_tray_menu(ctx_);
  menu_ = build_gtk_menu(model);
  app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  // Desktops with a StatusNotifier host open the menu on a primary click; their middle click
  // (SecondaryActivate) reaches this item, so it at least brings the window back.
  if (secondary_target_) app_indicator_set_secondary_activate_target(indicator_, secondary_target_);
}

GtkWidget* Tray::build_gtk_menu(const TrayMenu& model) {
  GtkWidget* menu = gtk_menu_new();
  for (const auto& item : model) {
    GtkWidget* w = nullptr;
    switch (item.type) {
      case TrayMenuItem::Type::Separator:
        w = gtk_separator_menu_item_new();
        break;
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
                           static_cast<Tray*>(self)->handlers_.menu_item(id ? id : "");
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

GtkStatusIcon* Tray::fallback_icon(AppIndicator*) {
  // XEmbed tray (no StatusNotifier watcher): a status icon of our own, so that the primary
  // click toggles the window and the secondary click opens the menu.
  GtkStatusIcon* icon = nullptr;
  if (GObjectPtr<GdkPixbuf> p = load_icon_pixbuf("/32x32.png")) {
    icon = gtk_status_icon_new_from_pixbuf(p.get());
  } else {
    icon = gtk_status_icon_new_from_icon_name("application-x-executable");
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_status_icon_set_tooltip_text(icon, "Velmora");
  gtk_status_icon_set_title(icon, "Velmora");
  gtk_status_icon_set_visible(icon, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_signal_connect(icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer) { instance_->handlers_.primary_click(); }), nullptr);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer) {
                     if (instance_->menu_) gtk_menu_popup_at_pointer(GTK_MENU(instance_->menu_), nullptr);
                   }),
                   nullptr);
  return icon;
}

void Tray::unfallback_icon(AppIndicator*, GtkStatusIcon* icon) {
  GObjectPtr<GtkStatusIcon> owned(icon);  // the reference fallback_icon handed over
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_status_icon_set_visible(icon, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace velmora::shell
