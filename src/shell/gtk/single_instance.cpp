#include "shell/gtk/single_instance.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/log.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/shell_config.h"

namespace velmora::shell {

namespace {

constexpr const char* kBusName = "io.velmora.Velmora";
constexpr const char* kObjectPath = "/io/velmora/Velmora";
constexpr const char* kInterface = "io.velmora.Velmora";
constexpr const char* kIntrospection =
    "<node><interface name='io.velmora.Velmora'><method name='Show'>"
    "<arg type='s' name='activation_token' direction='in'/></method></interface></node>";
// A later start waits this long for the running one to answer before it gives up.
constexpr int kShowTimeoutMs = 10000;

struct State {
  std::function<void(const std::string&)> show;
  std::optional<std::string> pending;  // the token of a request that came before `show`
};
State& state() {
  static State s;
  return s;
}

void handle_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                   GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "Show") == 0) {
    const gchar* token = nullptr;
    g_variant_get(parameters, "(&s)", &token);
    // The desktop's permission to take the focus, which came with the later start (its
    // launcher set it): without it a desktop may only flag the window instead of raising it.
    if (state().show) {
      state().show(token ? token : "");
    } else {
      state().pending = token ? token : "";
    }
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Asks the holder of the name to show its window.
void ask_running_instance_to_show(GDBusConnection* bus) {
  const char* token = std::getenv("XDG_ACTIVATION_TOKEN");           // Wayland
  if (!token || !*token) token = std::getenv("DESKTOP_STARTUP_ID");  // X11
  GErrorPtr err;
  GVariant* reply = g_dbus_connection_call_sync(bus, kBusName, kObjectPath, kInterface, "Show", g_variant_new("(s)", token ? token : ""),
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, kShowTimeoutMs, nullptr, err.out());
  if (reply) {
    g_variant_unref(reply);
  } else {
    log_line(std::string("Velmora is already running but did not answer: ") + (err ? err.get()->message : ""));
  }
}

}  // namespace

InstanceRole claim_single_instance(bool hidden) {
  GErrorPtr err;
  // The shared connection: the tray and the portal use it too, and it lives until exit.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, err.out());
  if (!bus) {
    log_line(std::string("no session bus (") + (err ? err.get()->message : "") + "); not checking for another Velmora");
    return InstanceRole::First;
  }
  // The object is there before the name, so a later start never finds the name without it;
  // its calls wait in the queue until the main loop runs.
  static const GDBusInterfaceVTable vtable{&handle_method, nullptr, nullptr, {}};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  const guint registration = g_dbus_connection_register_object(bus, kObjectPath, node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
  g_dbus_node_info_unref(node);

  GErrorPtr request_error;
  // DBUS_NAME_FLAG_DO_NOT_QUEUE (4): answers 1 (primary owner) or 3 (exists) at once.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", kBusName, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
                                                nullptr, request_error.out());
  if (!reply) {
    log_line(std::string("cannot claim ") + kBusName + " (" + (request_error ? request_error.get()->message : "") +
             "); not checking for another Velmora");
    return InstanceRole::First;
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  if (answer == 1 || answer == 4) return InstanceRole::First;  // primary owner, already owner

  if (registration != 0) g_dbus_connection_unregister_object(bus, registration);
  if (!hidden) ask_running_instance_to_show(bus);
  return InstanceRole::Forwarded;
}

void on_show_requested(std::function<void(const std::string&)> show) {
  state().show = std::move(show);
  if (state().pending && state().show) {
    const std::string token = std::move(*state().pending);
    state().pending.reset();
    state().show(token);
  }
}

}  // namespace velmora::shell
