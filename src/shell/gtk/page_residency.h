#pragma once
// Light in the tray: once the window has stayed hidden for a while the page is released (its
// web process ends) and freed memory goes back to the system; showing the window builds the
// page again. Without a page the shell itself carries out what the page would have done
// for the tray and the shortcuts.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "app/shell_reactions.h"

namespace velmora {
struct AppCtx;
struct CommandRequest;
}  // namespace velmora

namespace velmora::shell {

class MainWindow;

// 60 s; in a build with test hooks VELMORA_PAGE_RELEASE_MS may set another delay.
[[nodiscard]] unsigned page_release_delay_ms();

class PageResidency {
 public:
  struct Options {
    unsigned release_after_ms = 60000;
    bool debug = false;  // log releases and rebuilds (VELMORA_DEBUG_BRIDGE)
    bool bench = false;  // report when a show rebuilds the page (VELMORA_BENCH)
  };
  PageResidency(MainWindow& window, Options options) : window_(window), options_(options) {}
  PageResidency(const PageResidency&) = delete;
  PageResidency& operator=(const PageResidency&) = delete;

  // Follows the window from now on; `hidden_now` when it starts hidden (with no page yet).
  void watch(bool hidden_now);

 private:
  // What the page left behind goes back to the system, unless a page is there again: the
  // freed heap, and the engine's file pages (page_residency.cpp).
  void give_back_memory() const;
  void give_back_memory_after(guint seconds);
  static void on_show(GtkWidget*, gpointer self);
  static void on_hide(GtkWidget*, gpointer self);
  static gboolean on_timeout(gpointer self);
  void cancel_timer();

  MainWindow& window_;
  Options options_;
  guint timer_ = 0;
};

}  // namespace velmora::shell
