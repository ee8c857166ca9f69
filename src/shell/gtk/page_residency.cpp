#include "shell/gtk/page_residency.h"

#include <malloc.h>
#include <sys/mman.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/app_ctx.h"
#include "shell/gtk/window.h"

namespace velmora::shell {

namespace {

// The libraries the web engine brings into this process (its own two and what mostly the
// page's work pulls in: text, fonts and images, networking, media). The tray uses none of
// them; their pages come back from the file if a new page needs them.
constexpr std::array<std::string_view, 14> kEngineFiles{
    "libwebkit2gtk-", "libjavascriptcoregtk-", "libicu", "libsoup-", "libgst", "libharfbuzz-icu", "libwoff2",
    "libhyphen", "libxslt", "libjxl", "libavif", "libwebp", "libmanette", "libsqlite3"};

bool is_engine_file(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::string_view prefix : kEngineFiles) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

// Asks the kernel to reclaim the read-only pages of the engine's files in this process's
// mappings (MADV_PAGEOUT). It takes only clean pages that no other process maps: code and
// constants read from the file, which are read back from it on the next use; the pages
// this process wrote (relocations, data) are not touched. Nothing changes for the program
// but the time of a later page fault.
void page_out_engine_files() {
#ifdef MADV_PAGEOUT
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return;
  char line[4096];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long start = 0;
    unsigned long end = 0;
    char perms[5] = {};
    int path_at = 0;
    if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &path_at) != 3 || path_at == 0) continue;
    if (perms[1] == 'w') continue;
    std::string_view path(line + path_at);
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.remove_suffix(1);
    if (!path.starts_with('/') || !is_engine_file(path)) continue;
    // A failure (an older kernel) leaves the pages where they are.
    (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT);
  }
  std::fclose(maps);
#endif
}

}  // namespace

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
  if (!hidden_now) return;
  on_hide(w, this);
  // Started hidden there is no page to wait for: what start-up left, once the loop is idle.
  if (!window_.has_page()) {
    g_idle_add_full(G_PRIORITY_LOW, +[](gpointer self) -> gboolean {
                      static_cast<const PageResidency*>(self)->give_back_memory();
                      return G_SOURCE_REMOVE;
                    },
                    this, nullptr);
  }
}

void PageResidency::give_back_memory() const {
  GtkWidget* w = window_.widget();
  if (window_.has_page() || (w && gtk_widget_get_visible(w))) return;
  // The page's heap came from many small allocations; hand the freed pages back.
  malloc_trim(0);
  page_out_engine_files();
}

void PageResidency::on_show(GtkWidget*, gpointer self) {
  auto* r = static_cast<PageResidency*>(self);
  r->cancel_timer();
  if (r->window_.has_page()) return;
  if (r->options_.bench) std::fprintf(stderr, "[velmora] bench page-rebuild %lld\n", static_cast<long long>(g_get_real_time()));
  if (Status built = r->window_.build_page(); !built) {
    std::fprintf(stderr, "[velmora] cannot build the page again: %s\n", built.error().message().c_str());
  }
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
  r->give_back_memory();
  if (r->options_.debug) std::fprintf(stderr, "[velmora] page released\n");
  if (r->options_.bench) std::fprintf(stderr, "[velmora] bench page-released %lld\n", static_cast<long long>(g_get_real_time()));
  return G_SOURCE_REMOVE;
}

void PageResidency::cancel_timer() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

}  // namespace velmora::shell
