#include "shell/gtk/page_residency.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_ctx.h"
#include "shell/gtk/window.h"

namespace velmora::shell {

unsigned page_release_delay_ms() {
  constexpr unsigned kDefault = 60000;
#if defined(VELMORA_TEST_HOOKS) && VELMORA_TEST_HOOKS
  // Tests and quick benchmark runs cannot wait a minute per step.
  if (const char* v = std::getenv("VELMORA_PAGE_RELEASE_MS")) {
    char* end = nullptr;
    const unsigned long ms = std::strtoul(v, &end, 10);
    if (end != v && *end == '\0' && ms > 0 && ms <= 3600000UL) return static_cast<unsigned>(ms);
  }
#endif
  return kDefault;
}

void PageResidency::watch(bool hidden_now) {
  GtkWidget* w = window_.widget();
  if (!w) return;
  g_signal_connect(w, "show", G_CALLBACK(&PageResidency::on_show), this);
  g_signal_connect(w, "hide", G_CALLBACK(&PageResidency::on_hide), this);
  if (hidden_now) on_hide(w, this);
}

void PageResidency::on_show(GtkWidget*, gpointer self) {
  auto* r = static_cast<PageResidency*>(self);
  r->cancel_timer();
  if (r->window_.has_page()) return;
  if (r->options_.bench) std::fprintf(stderr, "[velmora] bench page-rebuild %lld\n", static_cast<long long>(g_get_real_time()));
  std::string error;
  if (!r->window_.build_page(error)) std::fprintf(stderr, "[velmora] cannot build the page again: %s\n", error.c_str());
  else if (r->options_.debug) std::fprintf(stderr, "[velmora] page built again\n");
}

void PageResidency::on_hide(GtkWidget*, gpointer self) {
  auto* r = static_cast<PageResidency*>(self);
  r->cancel_timer();
  if (!r->window_.has_page()) return;
  // A seconds timer: the system may bundle its wake-up with others.
  const guint seconds = r->options_.release_after_ms / 1000;
  r->timer_ = (r->options_.release_after_ms % 1000 == 0) ? g_timeout_add_seconds(seconds, &PageResidency::on_timeout, r)
                                                          : g_timeout_add(r->options_.release_after_ms, &PageResidency::on_timeout, r);
}

gboolean PageResidency::on_timeout(gpointer self) {
  auto* r = static_cast<PageResidency*>(self);
  r->timer_ = 0;
  GtkWidget* w = r->window_.widget();
  if (w && gtk_widget_get_visible(w)) return G_SOURCE_REMOVE;
  r->window_.release_page();
  // The page's heap came from many small allocations; hand the freed pages back.
  malloc_trim(0);
  if (r->options_.debug) std::fprintf(stderr, "[velmora] page released\n");
  if (r->options_.bench) std::fprintf(stderr, "[velmora] bench page-released %lld\n", static_cast<long long>(g_get_real_time()));
  return G_SOURCE_REMOVE;
}

void PageResidency::cancel_timer() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

}  // namespace velmora::shell
