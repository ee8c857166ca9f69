#pragma once
// Whether the desktop shows tray icons at all: a StatusNotifier host registered with the
// watcher, or an XEmbed system tray on the X screen. GNOME without its extension has neither.
namespace velmora::shell {

// Starts following the StatusNotifier watcher: it is asked once it appears, and again on
// each of its host signals, all without blocking the main loop. Main thread, once.
void watch_tray_host();
// The latest answer (no host until the watcher has answered), or an XEmbed tray on the X
// screen: a host that appears or goes later counts from then on. Never waits on the bus.
[[nodiscard]] bool tray_host_present();

}  // namespace velmora::shell
