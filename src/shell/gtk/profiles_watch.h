#pragma once
// While the window is shown, a 4 s timer asks the back-end whether the list the page shows
// is still current (another process saved it, an application started or ended) and tells
// the page only then, with the `profiles-changed` event; an unchanged list costs the page
// nothing. Each show first sends `profiles-watched`, so that the page leaves its own poll.
#include <gtk/gtk.h>

namespace velmora {
struct AppCtx;
class ShellPort;
}  // namespace velmora

namespace velmora::shell {

class MainWindow;

class ProfilesWatch {
 public:
  static constexpr guint kIntervalSeconds = 4;

  ProfilesWatch(MainWindow& window, AppCtx& ctx, ShellPort& port) : window_(window), ctx_(ctx), port_(port) {}
  ProfilesWatch(const ProfilesWatch&) = delete;
  ProfilesWatch& operator=(const ProfilesWatch&) = delete;

  // Follows the window from now on; starts at once when it is shown already.
  void watch();

 private:
  static void on_show(GtkWidget*, gpointer self);
  static void on_hide(GtkWidget*, gpointer self);
  static gboolean on_tick(gpointer self);
  void start();
  void stop();

  MainWindow& window_;
  AppCtx& ctx_;
  ShellPort& port_;
  guint timer_ = 0;
};

}  // namespace velmora::shell
