#include "shell/gtk/portal_shortcuts.h"

#include <cstdio>

#include "shell/gtk/gobject_ptr.h"

namespace velmora::shell {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// "<Shift><Super>p" -> "SHIFT+LOGO+p", the notation of the shortcuts specification.
std::string portal_trigger(std::string_view accelerator) {
  std::string out;
  while (accelerator.starts_with('<')) {
    const auto end = accelerator.find('>');
    if (end == std::string_view::npos) break;
    std::string_view mod = accelerator.substr(1, end - 1);
    if (mod == "Shift") out += "SHIFT+";
    else if (mod == "Control" || mod == "Primary") out += "CTRL+";
    else if (mod == "Alt") out += "ALT+";
    else if (mod == "Super") out += "LOGO+";
    accelerator.remove_prefix(end + 1);
  }
  return out + std::string(accelerator);
}

// The unique name as it appears in request paths: ":1.42" -> "1_42".
std::string sender_part(GDBusConnection* bus) {
  std::string name = g_dbus_connection_get_unique_name(bus);
  if (name.starts_with(':')) name.erase(0, 1);
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

const char* description_of(std::string_view name) {
  if (name == "toggle-app") return "Show or hide Velmora";
  if (name == "launch-last") return "Launch the most recent profile";
  return "Velmora";
}

}  // namespace

PortalShortcuts::~PortalShortcuts() {
  remove_all();
  if (bus_) g_object_unref(bus_);
}

bool PortalShortcuts::exists() {
  if (exists_ >= 0) return exists_ == 1;
  exists_ = 0;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return false;
  // The portal may be started on demand; an error means no portal or no such interface.
  GVariant* reply = g_dbus_connection_call_sync(bus_, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!reply) return false;
  g_variant_unref(reply);
  exists_ = 1;
  activated_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, kShortcutsInterface, "Activated", kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer self) {
        auto* me = static_cast<PortalShortcuts*>(self);
        const gchar* session = nullptr;
        const gchar* id = nullptr;
        g_variant_get(params, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
        if (me->state_ == State::Bound && session && me->session_ == session && me->handler_) me->handler_(id);
      },
      this, nullptr);
  return true;
}

void PortalShortcuts::add(const GlobalShortcut& shortcut) {
  chords_.push_back({std::string(shortcut.name), portal_trigger(shortcut.accelerator)});
  state_ = State::Pending;
  if (bind_scheduled_) return;
  bind_scheduled_ = true;
  g_idle_add(
      +[](gpointer self) -> gboolean {
        static_cast<PortalShortcuts*>(self)->bind_pending();
        return G_SOURCE_REMOVE;
      },
      this);
}

void PortalShortcuts::remove_all() {
  chords_.clear();
  if (request_subscription_ != 0 && bus_) g_dbus_connection_signal_unsubscribe(bus_, request_subscription_);
  request_subscription_ = 0;
  if (!session_.empty() && bus_) {
    g_dbus_connection_call(bus_, kPortal, session_.c_str(), "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
  session_.clear();
  state_ = State::Off;
}

void PortalShortcuts::call_with_request(const char* method, GVariant* leading, const char* token, GVariantBuilder* options,
                                        void (PortalShortcuts::*done)(std::uint32_t, GVariant*)) {
  const std::string path = std::string(kPortalPath) + "/request/" + sender_part(bus_) + "/" + token;
  if (request_subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, request_subscription_);
  struct Pending {
    PortalShortcuts* self;
    void (PortalShortcuts::*done)(std::uint32_t, GVariant*);
  };
  request_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        guint32 response = 2;
        GVariant* results = nullptr;
        g_variant_get(params, "(u@a{sv})", &response, &results);
        PortalShortcuts* self = p->self;
        auto done = p->done;
        g_dbus_connection_signal_unsubscribe(self->bus_, self->request_subscription_);  // frees p
        self->request_subscription_ = 0;
        (self->*done)(response, results);
        if (results) g_variant_unref(results);
      },
      new Pending{this, done}, +[](gpointer data) { delete static_cast<Pending*>(data); });
  g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token));
  GVariantBuilder params;
  g_variant_builder_init(&params, G_VARIANT_TYPE_TUPLE);
  if (leading) {
    GVariantIter it;
    g_variant_iter_init(&it, leading);
    while (GVariant* child = g_variant_iter_next_value(&it)) {
      g_variant_builder_add_value(&params, child);
      g_variant_unref(child);
    }
    g_variant_unref(g_variant_ref_sink(leading));
  }
  g_variant_builder_add_value(&params, g_variant_builder_end(options));
  g_dbus_connection_call(
      bus_, kPortal, kPortalPath, kShortcutsInterface, method, g_variant_builder_end(&params), G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer self) {
        GErrorPtr err;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, err.out());
        if (reply) {
          g_variant_unref(reply);
          return;
        }
        auto* me = static_cast<PortalShortcuts*>(self);
        std::fprintf(stderr, "[velmora] global shortcuts portal: %s\n", err ? err.get()->message : "call failed");
        me->state_ = State::Failed;
      },
      this);
}

void PortalShortcuts::bind_pending() {
  bind_scheduled_ = false;
  if (chords_.empty() || !bus_) return;
  const std::string token = "velmora" + std::to_string(++serial_);
  if (session_.empty()) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(token.c_str()));
    call_with_request("CreateSession", nullptr, token.c_str(), &options, &PortalShortcuts::on_session_created);
    return;
  }
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
  for (const auto& c : chords_) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&props, "{sv}", "description", g_variant_new_string(description_of(c.name)));
    g_variant_builder_add(&props, "{sv}", "preferred_trigger", g_variant_new_string(c.trigger.c_str()));
    g_variant_builder_add(&list, "(s@a{sv})", c.name.c_str(), g_variant_builder_end(&props));
  }
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  call_with_request("BindShortcuts", g_variant_new("(o@a(sa{sv})s)", session_.c_str(), g_variant_builder_end(&list), ""),
                    token.c_str(), &options, &PortalShortcuts::on_bind_response);
}

void PortalShortcuts::on_session_created(std::uint32_t response, GVariant* results) {
  // A string by the portal's documentation; some portals send an object path.
  GVariant* handle = results ? g_variant_lookup_value(results, "session_handle", nullptr) : nullptr;
  const bool usable = handle && (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH));
  if (response != 0 || !usable) {
    if (handle) g_variant_unref(handle);
    std::fprintf(stderr, "[velmora] global shortcuts portal: no session (response %u)\n", response);
    state_ = State::Failed;
    return;
  }
  session_ = g_variant_get_string(handle, nullptr);
  g_variant_unref(handle);
  bind_pending();
}

void PortalShortcuts::on_bound(std::uint32_t response) {
  // 0: bound; 1: the user declined; 2: any other failure.
  state_ = response == 0 ? State::Bound : State::Failed;
  if (response == 0) std::fprintf(stderr, "[velmora] global shortcuts held through the desktop's portal\n");
  if (response != 0) std::fprintf(stderr, "[velmora] global shortcuts portal: the chords were not bound (response %u)\n", response);
}

}  // namespace velmora::shell
