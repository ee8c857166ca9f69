#include "shell/gtk/page_residency.h"

#include <malloc.h>
#include <sys/mman.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_ctx.h"
#include "base/log.h"
#include "shell/gtk/window.h"

namespace velmora::shell {

namespace {

// The libraries the web engine brings into this process (its own two and what mostly the
// page's work pulls in: text, fonts and images, networking, media, speech). The tray uses
// none of them; their pages come back from the file if a new page needs them.
constexpr std::array<std::string_view, 15> kEngineFiles{"libwebkit2gtk-", "libjavascriptcoregtk-",
                                                        "libicu",         "libsoup-",
                                                        "libgst",         "libharfbuzz-icu",
                                                        "libwoff2",       "libhyphen",
                                                        "libxslt",        "libjxl",
                                                        "libavif",        "libwebp",
                                                        "libmanette",     "libsqlite3",
                                                        "libflite"};

bool is_engine_file(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::string_view prefix : kEngineFiles) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

// Unmaps from this process the pages of the engine's files that are the file's own content:
// read-only mappings of those libraries without a single page of their own
// (smaps' "Anonymous: 0 kB", so no relocated or written page is among them). MADV_DONTNEED
// drops the page-table entries only; such a page is read back from the page cache (or the
// file) on the next access, identical, so the code stays valid under the other threads. The
// pages stop counting for the program and become plain file cache, the first memory the
// kernel takes back when it needs some. (Only a debugger writing a breakpoint into one of
// them between the reading and the call could lose that write.) (MADV_PAGEOUT would free
// them outright, but the kernel grants it only for files the caller could write: a user's
// process cannot use it on the system's libraries.)
void unmap_engine_file_pages() {
  std::ifstream smaps("/proc/self/smaps");
  if (!smaps) return;
  struct Range {
    unsigned long start;
    unsigned long end;
  };
  std::vector<Range> clean;
  Range current{};
  bool candidate = false;
  std::string text;
  while (std::getline(smaps, text)) {
    const char* line = text.c_str();
    unsigned long start = 0;
    unsigned long end = 0;
    char perms[5] = {};
    int path_at = 0;
    if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &path_at) == 3) {
      std::string_view path(path_at > 0 ? line + path_at : "");
      while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
      // Private and never writable: shared or writable mappings are left alone.
      candidate = perms[1] != 'w' && perms[3] == 'p' && path.starts_with('/') && is_engine_file(path);
      current = {start, end};
      continue;
    }
    unsigned long anonymous_kb = 0;
    if (candidate && std::sscanf(line, "Anonymous: %lu kB", &anonymous_kb) == 1) {
      if (anonymous_kb == 0) clean.push_back(current);
      candidate = false;
    }
  }
  for (const Range& r : clean) (void)madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED);
}

}  // namespace

// How long the engine's teardown (or the program's start-up) is left to finish before its
// memory is given back.
constexpr guint kSettleSeconds = 2;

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
  // Started hidden there is no page to wait for: what start-up left goes once it is over.
  if (!window_.has_page()) give_back_memory_after(kSettleSeconds);
}

void PageResidency::give_back_memory_after(guint seconds) {
  g_timeout_add_seconds(
      seconds,
      +[](gpointer self) -> gboolean {
        static_cast<const PageResidency*>(self)->give_back_memory();
        return G_SOURCE_REMOVE;
      },
      this);
}

void PageResidency::give_back_memory() const {
  GtkWidget* w = window_.widget();
  if (window_.has_page() || (w && gtk_widget_get_visible(w))) return;
  // The page's heap came from many small allocations; hand the freed pages back.
  malloc_trim(0);
  unmap_engine_file_pages();
}

void PageResidency::on_show(GtkWidget*, gpointer self) {
  auto* r = static_cast<PageResidency*>(self);
  r->cancel_timer();
  if (r->window_.has_page()) return;
  if (r->options_.bench) log_line("bench page-rebuild " + std::to_string(g_get_real_time()));
  if (Status built = r->window_.build_page(); !built) {
    log_line("cannot build the page again: " + built.error().message());
  } else if (r->options_.debug) {
    log_line("page built again");
  }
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
  // WebKit finishes with the context and its processes from the main loop: the engine's
  // code runs a little longer.
  r->give_back_memory_after(kSettleSeconds);
  if (r->options_.debug) log_line("page released");
  if (r->options_.bench) log_line("bench page-released " + std::to_string(g_get_real_time()));
  return G_SOURCE_REMOVE;
}

void PageResidency::cancel_timer() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

}  // namespace velmora::shell
