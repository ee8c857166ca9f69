/*
 * Tells whether a tray icon would be seen, by combining a remembered D-Bus answer with a fresh
 * look at the X screen. watch_tray_host subscribes to the watcher's signals and to its name on the
 * session bus, and each event leads to ask_watcher, whose asynchronous reply updates the one
 * shared HostWatch. tray_host_present reads that state without asking the bus, so before the first
 * reply it can only be true through an XEmbed tray. The state has no lock and relies on its
 * callbacks and readers sharing a thread.
 */
#include "shell/gtk/tray_host.h"

#include <gdk/gdk.h>
#include <gio/gio.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <string>

namespace velmora::shell {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

struct HostWatch {
  GDBusConnection* bus = nullptr;
  bool registered = false;
  unsigned asked = 0;  // an answer to an older question is dropped
  std::string owner;   // the watcher's unique name while it runs
};
HostWatch& host_watch() {
  static HostWatch w;
  return w;
}

void ask_watcher() {
  HostWatch& w = host_watch();
  if (w.owner.empty()) return;
  // Two signals in a row send questions 1 and 2; the reply to 1 then finds asked at 2 and is
  // ignored, whatever order the replies come in.
  const unsigned question = ++w.asked;
  g_dbus_connection_call(
      w.bus, w.owner.c_str(), kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcher, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
      nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        HostWatch& hw = host_watch();
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (GPOINTER_TO_UINT(data) == hw.asked) {
          bool registered = false;
          if (reply) {
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            registered = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
            if (value) g_variant_unref(value);
          }
          // A failed call or a value that is not a boolean counts as no host.
          hw.registered = registered;
        }
        if (reply) g_variant_unref(reply);
      },
      GUINT_TO_POINTER(question));
}

bool xembed_tray_present() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // A running XEmbed tray owns the selection named after its screen, "_NET_SYSTEM_TRAY_S0" for
  // screen 0.
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
  const Atom atom = XInternAtom(x, selection.c_str(), False);
  return XGetSelectionOwner(x, atom) != None;
#else
  return false;
#endif
}

}  // namespace

void watch_tray_host() {
  HostWatch& w = host_watch();
  // A second call would otherwise subscribe everything twice.
  if (w.bus) return;
  w.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);  // the shared one, already open
  if (!w.bus) return;
  // Hosts come and go with the panel: the watcher says so by these signals (and a
  // property change, from some watchers), and each one is a reason to ask again.
  for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
    g_dbus_connection_signal_subscribe(
        w.bus, nullptr, kWatcher, signal, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer) { ask_watcher(); }, nullptr,
        nullptr);
  }
  g_dbus_connection_signal_subscribe(
      w.bus, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", kWatcherPath, kWatcher,
      G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer) { ask_watcher(); }, nullptr,
      nullptr);
  // This also reports a watcher that is already running, which is what triggers the first
  // question.
  g_bus_watch_name_on_connection(
      w.bus, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar* owner, gpointer) {
        host_watch().owner = owner;
        ask_watcher();
      },
      +[](GDBusConnection*, const gchar*, gpointer) {
        HostWatch& hw = host_watch();
        hw.owner.clear();
        hw.registered = false;
        // Outdates a question still in flight, so that a late reply cannot set registered again
        // after the watcher has gone.
        ++hw.asked;
      },
      nullptr, nullptr);
}

bool tray_host_present() { return xembed_tray_present() || host_watch().registered; }

}  // namespace velmora::shell
