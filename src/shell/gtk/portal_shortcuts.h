#pragma once
// System-wide chords through the XDG GlobalShortcuts portal, the way to have them where X11
// key grabs do not work (Wayland): a session, the chords bound to it, and its Activated
// signal. The desktop shows the user the chords and may let them change or refuse them.
//
// Desktops differ in where they take the chords: KDE's portal registers them only from the
// `shortcuts` option of CreateSession (its BindShortcuts opens the desktop's settings page
// and answers with an empty list), others from BindShortcuts. So the chords go with
// CreateSession, whose answer then lists the session's chords where the portal took them
// there; BindShortcuts is asked only where it did not answer with such a list. A chord
// counts as held only when an answer lists it.
#include <gio/gio.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell_reactions.h"

namespace velmora::shell {

class PortalShortcuts {
 public:
  // A chord of the session was pressed; `activation_token` is the desktop's permission to
  // raise a window, empty when it sent none.
  using Handler = std::function<void(std::string_view name, std::string_view activation_token)>;
  // The portal's answer for the chords handed to bind(): the names it holds. Main loop.
  using Bound = std::function<void(const std::set<std::string>& held)>;

  explicit PortalShortcuts(Handler handler) : handler_(std::move(handler)) {}
  ~PortalShortcuts();
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  // Asks, without blocking the main loop, whether the session bus offers the portal's
  // GlobalShortcuts interface; `done` gets the answer on the main loop (asked once, kept).
  void probe(std::function<void(bool exists)> done);
  // Binds these chords in a session of their own (replacing any earlier one); `done` runs
  // once with the names the portal holds, none when it refused or failed.
  void bind(const std::vector<GlobalShortcut>& chords, Bound done);
  // Closes the session: no chord of ours is held any more; a pending answer is dropped.
  void remove_all();

  // The session's token, the same for every session of every start: desktops that keep a
  // user's own choice of keys by application and token find it again after a restart.
  static constexpr const char* kSessionToken = "velmora_shortcuts";

 private:
  struct Chord {
    std::string name;
    std::string trigger;  // the portal's notation, "SHIFT+LOGO+p"
  };
  void probe_answered(bool exists);
  GVariant* shortcut_list() const;
  void on_session_created(std::uint32_t response, GVariant* results);
  void on_bound(std::uint32_t response, GVariant* results);
  // Logs the portal's answer and hands the chords it holds to the caller of bind().
  void report(std::uint32_t response, const std::set<std::string>& listed);
  void finish(const std::set<std::string>& held);
  // Calls a portal method that answers through a Request object, whose Response signal goes
  // to `done`; the request's path is known beforehand from the handle token.
  void call_with_request(const char* method, GVariant* parameters_without_options, GVariantBuilder* options,
                         void (PortalShortcuts::*done)(std::uint32_t, GVariant*));

  Handler handler_;
  GDBusConnection* bus_ = nullptr;
  int exists_ = -1;  // not known yet
  std::vector<std::function<void(bool)>> probe_waiting_;
  std::vector<Chord> chords_;
  Bound done_;
  std::string session_;
  bool held_ = false;  // Activated signals count from the first answer on
  guint activated_subscription_ = 0;
  guint request_subscription_ = 0;
  unsigned serial_ = 0;
  unsigned generation_ = 0;  // a call's answer after remove_all() is dropped
};

}  // namespace velmora::shell
