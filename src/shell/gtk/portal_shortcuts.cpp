/*
 * Asks the desktop's portal over the session bus for system-wide chords and passes their presses
 * on. probe() comes first: it opens the bus, finds out whether the interface exists and subscribes
 * to Activated, and without its yes bind() finishes at once with nothing held. bind() then creates
 * a session and moves on to BindShortcuts only if the session's answer has no list of chords. A
 * refused, failed or answered request ends in finish(), which runs the caller's callback.
 * remove_all() cuts off whatever is still pending, and bind() starts with it, so one session and
 * one request are current at a time.
 */
#include "shell/gtk/portal_shortcuts.h"

#include <memory>

#include "base/log.h"
#include "shell/gtk/gobject_ptr.h"

namespace velmora::shell {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// "<Shift><Super>p" -> "SHIFT+LOGO+p", the notation of the shortcuts specification.
std::string portal_trigger(std::string_view accelerator) {
  std::string out;
  // Takes one "<...>" group per turn. An opening bracket that is never closed ends the loop, and
  // the rest is copied as it stands.
  while (accelerator.starts_with('<')) {
    const auto end = accelerator.find('>');
    if (end == std::string_view::npos) break;
    std::string_view mod = accelerator.substr(1, end - 1);
    if (mod == "Shift")
      out += "SHIFT+";
    else if (mod == "Control" || mod == "Primary")
      out += "CTRL+";
    else if (mod == "Alt")
      out += "ALT+";
    else if (mod == "Super")
      out += "LOGO+";
    // For "<Shift><Super>p" the first end is 6, so 7 characters go and "<Super>p" is left for the
    // next turn.
    accelerator.remove_prefix(end + 1);
  }
  return out + std::string(accelerator);
}

// The unique name as it appears in request paths: ":1.42" -> "1_42".
std::string sender_part(GDBusConnection* bus) {
  // The portal builds the same path from the caller's unique name, so this must match its form
  // exactly or the Response signal would not reach the subscription.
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

// The ids a Response's "shortcuts" (a(sa{sv})) names; none when it has no such list.
std::set<std::string> listed_ids(GVariant* results) {
  std::set<std::string> ids;
  if (!results) return ids;
  // The lookup also gives null when the entry has another type, so a list of an unexpected shape
  // counts as no list.
  GVariant* list = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
  if (!list) return ids;
  GVariantIter it;
  g_variant_iter_init(&it, list);
  const gchar* id = nullptr;
  GVariant* props = nullptr;
  // "&s" lends the id from the list, while "@a{sv}" hands over a reference: the id is copied into
  // the set and props is released on each turn.
  while (g_variant_iter_next(&it, "(&s@a{sv})", &id, &props)) {
    ids.insert(id);
    g_variant_unref(props);
  }
  g_variant_unref(list);
  return ids;
}

}  // namespace

PortalShortcuts::~PortalShortcuts() {
  // Must run while bus_ is still there, because closing the session needs it. It leaves the
  // Activated subscription alone, which serves all sessions and ends only here.
  remove_all();
  if (activated_subscription_ != 0 && bus_) g_dbus_connection_signal_unsubscribe(bus_, activated_subscription_);
  if (bus_) g_object_unref(bus_);
}

void PortalShortcuts::probe(std::function<void(bool)> done) {
  // Once the answer is known, done runs before probe() returns, not later from the main loop.
  if (exists_ >= 0) {
    done(exists_ == 1);
    return;
  }
  probe_waiting_.push_back(std::move(done));
  if (probe_waiting_.size() > 1) return;  // already asking
  // The shared connection is open already (the single-instance check made it).
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Kept as a "no" like any other answer: later probes do not try the bus again.
  if (!bus_) {
    probe_answered(false);
    return;
  }
  // The portal may be started on demand, which takes a second or two at login: the call
  // is answered on the main loop, so the window does not wait for it.
  g_dbus_connection_call(
      bus_, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kShortcutsInterface, "version"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 25000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer self) {
        auto* me = static_cast<PortalShortcuts*>(self);
        // An error means no portal, or a portal without this interface.
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        // The version itself is not read; that the property could be fetched at all is the answer.
        const bool exists = reply != nullptr;
        if (reply) g_variant_unref(reply);
        if (exists) {
          me->activated_subscription_ = g_dbus_connection_signal_subscribe(
              me->bus_, nullptr, kShortcutsInterface, "Activated", kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
              +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer data) {
                auto* p = static_cast<PortalShortcuts*>(data);
                const gchar* session = nullptr;
                const gchar* id = nullptr;
                GVariant* options = nullptr;
                g_variant_get(params, "(&o&st@a{sv})", &session, &id, nullptr, &options);
                const gchar* token = nullptr;
                if (options) g_variant_lookup(options, "activation_token", "&s", &token);
                // Presses count only after an answer listed at least one chord, and only for the
                // current session. The token points into options, so the handler runs before
                // options is released and must copy what it wants to keep.
                if (p->held_ && session && p->session_ == session && p->handler_) p->handler_(id, token ? token : "");
                if (options) g_variant_unref(options);
              },
              me, nullptr);
        }
        // Comes after the subscription, so a waiting caller that binds right away already has
        // Activated connected.
        me->probe_answered(exists);
      },
      this);
}

void PortalShortcuts::probe_answered(bool exists) {
  // Set before the callbacks run, so a probe() made from one of them is answered directly. The
  // list is moved out for the same reason: nothing can change it while it is walked.
  exists_ = exists ? 1 : 0;
  auto waiting = std::move(probe_waiting_);
  probe_waiting_.clear();
  for (auto& w : waiting) w(exists);
}

void PortalShortcuts::bind(const std::vector<GlobalShortcut>& chords, Bound done) {
  // Drops an earlier bind() together with its callback, which then never runs.
  remove_all();
  for (const auto& c : chords) chords_.push_back({std::string(c.name), portal_trigger(c.accelerator)});
  done_ = std::move(done);
  // Here done runs before bind() returns. A probe that has not answered yet (exists_ is -1) counts
  // as no portal.
  if (chords_.empty() || !bus_ || exists_ != 1) {
    finish({});
    return;
  }
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(kSessionToken));
  g_variant_builder_add(&options, "{sv}", "shortcuts", shortcut_list());
  call_with_request("CreateSession", nullptr, &options, &PortalShortcuts::on_session_created);
}

// Returns a new floating value on each call, which the builder it is added to takes over;
// CreateSession and BindShortcuts therefore each need their own.
GVariant* PortalShortcuts::shortcut_list() const {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
  for (const auto& c : chords_) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&props, "{sv}", "description", g_variant_new_string(description_of(c.name)));
    g_variant_builder_add(&props, "{sv}", "preferred_trigger", g_variant_new_string(c.trigger.c_str()));
    g_variant_builder_add(&list, "(s@a{sv})", c.name.c_str(), g_variant_builder_end(&props));
  }
  return g_variant_builder_end(&list);
}

void PortalShortcuts::remove_all() {
  // Calls already sent carry the old number: one sent under 3 finds 4 here when it fails, and its
  // error is ignored.
  ++generation_;
  chords_.clear();
  done_ = nullptr;
  held_ = false;
  if (request_subscription_ != 0 && bus_) g_dbus_connection_signal_unsubscribe(bus_, request_subscription_);
  request_subscription_ = 0;
  if (!session_.empty() && bus_) {
    // Sent without waiting for a reply, and before session_ is cleared, since the session's handle
    // is the object path called.
    g_dbus_connection_call(bus_, kPortal, session_.c_str(), "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
  session_.clear();
}

void PortalShortcuts::finish(const std::set<std::string>& held) {
  held_ = !held.empty();
  // Moved to a local first, so the callback may call bind() or remove_all(), which reset done_,
  // without destroying the function that is running. It also keeps done to a single run.
  Bound done = std::move(done_);
  done_ = nullptr;
  if (done) done(held);
}

void PortalShortcuts::call_with_request(const char* method, GVariant* leading, GVariantBuilder* options,
                                        void (PortalShortcuts::*done)(std::uint32_t, GVariant*)) {
  const std::string token = "velmora" + std::to_string(++serial_);
  // With the unique name ":1.42" and the first serial this gives
  // "/org/freedesktop/portal/desktop/request/1_42/velmora1".
  const std::string path = std::string(kPortalPath) + "/request/" + sender_part(bus_) + "/" + token;
  if (request_subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, request_subscription_);
  struct Pending {
    PortalShortcuts* self;
    void (PortalShortcuts::*done)(std::uint32_t, GVariant*);
  };
  // Subscribed before the method is called, so that even a Response sent at once is not missed.
  request_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        guint32 response = 2;
        GVariant* results = nullptr;
        g_variant_get(params, "(u@a{sv})", &response, &results);
        // Both are copied out because p must not be touched after the unsubscribe below.
        PortalShortcuts* self = p->self;
        auto done = p->done;
        g_dbus_connection_signal_unsubscribe(self->bus_, self->request_subscription_);  // frees p
        // Cleared before done runs: on_session_created may start the next request, and clearing
        // afterwards would lose the new subscription's id.
        self->request_subscription_ = 0;
        (self->*done)(response, results);
        if (results) g_variant_unref(results);
      },
      new Pending{this, done}, +[](gpointer data) { delete static_cast<Pending*>(data); });
  // The same token as in the path above; the portal names the request object after it.
  g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  GVariantBuilder params;
  g_variant_builder_init(&params, G_VARIANT_TYPE_TUPLE);
  // Joins the leading values and the options into one tuple: "(o@a(sa{sv})s)" becomes
  // (oa(sa{sv})sa{sv}), and with no leading values it is just (a{sv}).
  if (leading) {
    GVariantIter it;
    g_variant_iter_init(&it, leading);
    while (GVariant* child = g_variant_iter_next_value(&it)) {
      g_variant_builder_add_value(&params, child);
      g_variant_unref(child);
    }
    // The builder holds its own references to the children, so the tuple can go; sinking the
    // floating reference first makes it ours to release.
    g_variant_unref(g_variant_ref_sink(leading));
  }
  g_variant_builder_add_value(&params, g_variant_builder_end(options));
  struct Call {
    PortalShortcuts* self;
    unsigned generation;
  };
  g_dbus_connection_call(
      bus_, kPortal, kPortalPath, kShortcutsInterface, method, g_variant_builder_end(&params), G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GErrorPtr err;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, err.out());
        // A reply only says that the request was accepted. The result arrives through the Response
        // signal, so nothing is finished here.
        if (reply) {
          g_variant_unref(reply);
          return;
        }
        PortalShortcuts* me = call->self;
        if (call->generation != me->generation_) return;
        log_line(std::string("global shortcuts portal: ") + (err ? err.get()->message : "call failed"));
        // After a failed call no Response is expected, so the subscription is dropped and the
        // caller of bind() gets its answer here.
        if (me->request_subscription_ != 0) g_dbus_connection_signal_unsubscribe(me->bus_, me->request_subscription_);
        me->request_subscription_ = 0;
        me->finish({});
      },
      new Call{this, generation_});
}

void PortalShortcuts::on_session_created(std::uint32_t response, GVariant* results) {
  // A string by the portal's documentation; some portals send an object path.
  GVariant* handle = results ? g_variant_lookup_value(results, "session_handle", nullptr) : nullptr;
  const bool usable =
      handle && (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH));
  if (response != 0 || !usable) {
    if (handle) g_variant_unref(handle);
    log_line("global shortcuts portal: no session (response " + std::to_string(response) + ")");
    finish({});
    return;
  }
  // Reads a string and an object path alike; the text is copied before the handle is released.
  session_ = g_variant_get_string(handle, nullptr);
  g_variant_unref(handle);
  // A portal that took the chords from CreateSession answers with the session's list: that
  // list is the whole answer. Asking BindShortcuts there as well would only open the
  // desktop's shortcut settings in the user's face.
  if (GVariant* list = g_variant_lookup_value(results, "shortcuts", nullptr)) {
    // Only the presence of the entry matters here. An empty list is an answer too: no chord is
    // held and BindShortcuts is not asked.
    g_variant_unref(list);
    report(response, listed_ids(results));
    return;
  }
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  call_with_request("BindShortcuts", g_variant_new("(o@a(sa{sv})s)", session_.c_str(), shortcut_list(), ""), &options,
                    &PortalShortcuts::on_bound);
}

void PortalShortcuts::on_bound(std::uint32_t response, GVariant* results) {
  report(response, response == 0 ? listed_ids(results) : std::set<std::string>{});
}

void PortalShortcuts::report(std::uint32_t response, const std::set<std::string>& listed) {
  // 0: answered, with the chords it holds; 1: the user declined; 2: any other failure.
  std::set<std::string> held;
  // Names that were not asked for in this bind() are left out. If "toggle-app" and "launch-last"
  // were asked for and only the first is listed, the log says 1 of 2.
  for (const auto& c : chords_)
    if (listed.contains(c.name)) held.insert(c.name);
  if (response != 0) {
    log_line("global shortcuts portal: the chords were not bound (response " + std::to_string(response) + ")");
  } else if (held.size() == chords_.size()) {
    log_line("global shortcuts held through the desktop's portal");
  } else {
    log_line("global shortcuts portal: it answered but holds " + std::to_string(held.size()) + " of " + std::to_string(chords_.size()) +
             " chords");
  }
  // Reached after a refusal as well, then with an empty set, so the caller can turn to another way
  // of holding the chords.
  finish(held);
}

}  // namespace velmora::shell
