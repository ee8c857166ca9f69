#pragma once
// System-wide chords through the XDG GlobalShortcuts portal, the way to have them where X11
// key grabs do not work (Wayland): a session, the chords bound to it, and its Activated
// signal. The desktop shows the user the chords and may let them change or refuse them.
#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell_reactions.h"

namespace velmora::shell {

class PortalShortcuts {
 public:
  enum class State { Off, Pending, Bound, Failed };
  using Handler = std::function<void(std::string_view name)>;

  explicit PortalShortcuts(Handler handler) : handler_(std::move(handler)) {}
  ~PortalShortcuts();
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  // Whether the session bus offers the portal's GlobalShortcuts interface (asked once).
  bool exists();
  // Adds a chord; the chords added in one turn of the main loop are bound together.
  void add(const GlobalShortcut& shortcut);
  // Closes the session: no chord of ours is held any more.
  void remove_all();
  [[nodiscard]] State state() const { return state_.load(); }  // any thread

 private:
  struct Chord {
    std::string name;
    std::string trigger;  // the portal's notation, "SHIFT+LOGO+p"
  };
  void bind_pending();
  void on_session_created(std::uint32_t response, GVariant* results);
  void on_bound(std::uint32_t response);
  // Calls a portal method that answers through a Request object, whose Response signal goes
  // to `done`; the request's path is known beforehand from the handle token.
  void call_with_request(const char* method, GVariant* parameters_without_options, const char* token,
                         GVariantBuilder* options, void (PortalShortcuts::*done)(std::uint32_t, GVariant*));
  void on_bind_response(std::uint32_t response, GVariant*) { on_bound(response); }

  Handler handler_;
  GDBusConnection* bus_ = nullptr;
  int exists_ = -1;  // not asked yet
  std::vector<Chord> chords_;
  bool bind_scheduled_ = false;
  std::string session_;
  guint activated_subscription_ = 0;
  guint request_subscription_ = 0;
  unsigned serial_ = 0;
  std::atomic<State> state_ = State::Off;
};

}  // namespace velmora::shell
