#pragma once
// Whether the desktop shows tray icons at all: a StatusNotifier host registered with the
// watcher, or an XEmbed system tray on the X screen. GNOME without its extension has neither.
namespace velmora::shell {

// Asked afresh on every call, so a host that appears or goes later counts from then on.
[[nodiscard]] bool tray_host_present();

}  // namespace velmora::shell
