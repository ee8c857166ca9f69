#include "shell/gtk/profiles_watch.h"

#include "app/profiles_watch.h"
#include "app/shell_port.h"
#include "base/json.h"
#include "shell/gtk/window.h"

namespace velmora::shell {

void ProfilesWatch::watch() {
  GtkWidget* w = window_.widget();
  if (!w) return;
  g_signal_connect(w, "show", G_CALLBACK(&ProfilesWatch::on_show), this);
  g_signal_connect(w, "hide", G_CALLBACK(&ProfilesWatch::on_hide), this);
  if (gtk_widget_get_visible(w)) start();
}

void ProfilesWatch::on_show(GtkWidget*, gpointer self) { static_cast<ProfilesWatch*>(self)->start(); }

void ProfilesWatch::on_hide(GtkWidget*, gpointer self) { static_cast<ProfilesWatch*>(self)->stop(); }

void ProfilesWatch::start() {
  // A page that is still loading gets this once it is ready (the bridge holds it).
  port_.emit_event("profiles-watched", nullptr);
  if (timer_ != 0) return;
  // A seconds timer: the system may bundle its wake-up with others.
  timer_ = g_timeout_add_seconds(kIntervalSeconds, &ProfilesWatch::on_tick, this);
}

void ProfilesWatch::stop() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

gboolean ProfilesWatch::on_tick(gpointer self) {
  auto* w = static_cast<ProfilesWatch*>(self);
  if (w->window_.has_page() && listed_profiles_outdated(w->ctx_)) w->port_.emit_event("profiles-changed", nullptr);
  return G_SOURCE_CONTINUE;
}

}  // namespace velmora::shell
