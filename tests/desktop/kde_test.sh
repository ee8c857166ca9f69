#!/usr/bin/env bash
# The shell against KDE Plasma 5's own components on Wayland:   kde_test.sh PATH/TO/velmora
# KWin on a virtual output (with its global-shortcuts service), xdg-desktop-portal with the
# KDE back-end, Waybar as the tray's watcher and host, on a private session bus. The window
# maps; the chords are held through the real portal and a chord invoked in KDE's
# global-shortcuts service reaches the program; the tray icon is registered and its menu
# shows and quits; closing hides with a host and minimises without one; a minimised window
# comes back from the tray and from a second start; a start into the tray shows nothing and
# finds the same shortcuts again.
set -uo pipefail
velmora="${1:?velmora path}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"
kde_portal=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
need kwin_wayland waybar /usr/libexec/xdg-desktop-portal "$kde_portal" gdbus

start_bus session
export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland KDE_FULL_SESSION=true
# The packaged binary carries a file capability (CAP_SYS_RESOURCE), which a container may
# not grant: a plain copy runs anywhere.
cp /usr/bin/kwin_wayland "$tmp/kwin_wayland"
"$tmp/kwin_wayland" --virtual --no-lockscreen --socket wayland-velmora \
  --width 1280 --height 900 >"$tmp/kwin.log" 2>&1 &
end_at_exit $!
export WAYLAND_DISPLAY=wayland-velmora GDK_BACKEND=wayland QT_QPA_PLATFORM=wayland
wait_for 30 bus_has org.kde.kglobalaccel || give_up "KWin did not start"
"$kde_portal" >"$tmp/portal-kde.log" 2>&1 &
end_at_exit $!
wait_for 20 bus_has org.freedesktop.impl.portal.desktop.kde || give_up "the KDE portal back-end did not start"
# As at login, the portal is started on demand by its first client's call, and may take long
# to come up: here it is held back until the test lets it go, after the window is up.
dbus-update-activation-environment XDG_CURRENT_DESKTOP XDG_SESSION_TYPE WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_RUNTIME_DIR HOME
cat >"$tmp/session-services/org.freedesktop.portal.Desktop.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.portal.Desktop
Exec=/bin/sh -c 'while [ ! -e $tmp/portal-go ]; do sleep 0.1; done; exec /usr/libexec/xdg-desktop-portal >$tmp/portal.log 2>&1'
SERVICE
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.ReloadConfig >/dev/null
mkdir -p "$tmp/waybar"
echo '{ "layer": "top", "height": 28, "modules-left": ["tray"], "tray": { "spacing": 4 } }' >"$tmp/waybar/config"
echo '* { font-size: 12px; }' >"$tmp/waybar/style.css"
start_waybar() {
  waybar -c "$tmp/waybar/config" -s "$tmp/waybar/style.css" >>"$tmp/waybar.log" 2>&1 &
  waybar=$!
  end_at_exit "$waybar"
  wait_for 20 host_registered || give_up "Waybar did not register as tray host"
}
host_registered() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered 2>/dev/null |
    grep -q true
}

# kwin_eval BODY: what a script body returns, as KWin's scripting sees it (KWin prints a
# script's print() to its output).
kwin_eval() {
  local name f line=""
  name="velmora-eval-$(date +%s%N)"
  f="$tmp/$name.js"
  printf 'print("%s " + JSON.stringify((function(){ %s })()));\n' "$name" "$1" >"$f"
  gdbus call --session --dest org.kde.KWin --object-path /Scripting --method org.kde.kwin.Scripting.loadScript "$f" "$name" >/dev/null || return 1
  gdbus call --session --dest org.kde.KWin --object-path /Scripting --method org.kde.kwin.Scripting.start >/dev/null || return 1
  for _ in $(seq 50); do
    line="$(grep -a -m1 "^js: $name " "$tmp/kwin.log")" && break
    sleep 0.1
  done
  gdbus call --session --dest org.kde.KWin --object-path /Scripting --method org.kde.kwin.Scripting.unloadScript "$name" >/dev/null 2>&1
  [ -n "$line" ] || return 1
  printf '%s\n' "${line#"js: $name "}"
}
main_window() { # "minimized=B active=B" of the mapped window titled Velmora, or nothing
  kwin_eval 'var w = workspace.clientList().filter(function (c) { return c.caption === "Velmora"; });
    return w.map(function (c) { return "minimized=" + c.minimized + " active=" + c.active; }).join(";");' | tr -d '"'
}
window_is() { [ "$(main_window)" = "$1" ]; }
no_window() { [ -z "$(main_window)" ]; }
on_window() { # on_window JS-STATEMENT: runs it with `c`, the Velmora window
  kwin_eval "var c = workspace.clientList().filter(function (c) { return c.caption === \"Velmora\"; })[0]; $1; return 1;" >/dev/null
}
invoke() { # presses a chord the way KDE's global-shortcuts service does
  gdbus call --session --dest org.kde.kglobalaccel --object-path /component/velmora_shortcuts \
    --method org.kde.kglobalaccel.Component.invokeShortcut "$1" >/dev/null 2>&1
}
components() {
  gdbus call --session --dest org.kde.kglobalaccel --object-path /kglobalaccel --method org.kde.KGlobalAccel.allComponents
}
log="$tmp/velmora.log"
log_has() { grep -qF -- "$1" "$log"; }
events() { grep -cF "[velmora] event global-shortcut \"$1\"" "$log"; }

# 1. The window maps, in front, while the portal is still starting; the page answers. Once
#    the portal is up, the program (which did not wait for it) binds the chords through it.
start_velmora "$log"
check "the window maps, in front, while the portal is still starting" wait_for 30 window_is "minimized=false active=true"
check "... and the page's first command is answered" wait_for 30 page_answered "$log"
touch "$tmp/portal-go"
wait_for 20 bus_has org.freedesktop.portal.Desktop || give_up "xdg-desktop-portal was not started on demand"
portal_pid="$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.portal.Desktop | grep -oE '[0-9]+' | tail -1)"
[ -n "$portal_pid" ] && end_at_exit "$portal_pid"
start_waybar

# 2. The tray icon, registered with Waybar's watcher.
check "the tray icon is registered with the desktop's watcher" wait_for 10 item_registered "$app"

# 3. Both chords held through the real portal, and a chord pressed in KDE's service runs.
check "the chords are held through KDE's portal, once it is up" wait_for 30 log_has "[velmora] global shortcuts held through the desktop's portal"
check "... under the program's own shortcuts component" wait_for 5 bash -c "gdbus call --session --dest org.kde.kglobalaccel \
  --object-path /component/velmora_shortcuts --method org.kde.kglobalaccel.Component.shortcutNames | grep -q launch-last"
invoke launch-last
check "KDE's \"launch-last\" sends global-shortcut launch-last" wait_for 5 log_has '[velmora] event global-shortcut "launch-last"'
invoke toggle-app
check "KDE's \"toggle-app\" sends global-shortcut toggle-app" wait_for 5 log_has '[velmora] event global-shortcut "toggle-app"'

# 4. With a tray host, closing hides; the tray's "Show Velmora" brings it back in front.
show_by_menu
check "\"Show Velmora\" in the tray menu shows the window in front" wait_for 10 window_is "minimized=false active=true"
on_window 'c.closeWindow()'
check "closing with a tray host hides the window" wait_for 10 no_window
check "... and the process stays" alive "$app"
show_by_menu
wait_for 10 window_is "minimized=false active=true"

# 5. A minimised window comes back from the tray and from a second start.
on_window 'c.minimized = true'
wait_for 5 window_is "minimized=true active=false"
show_by_menu
check "\"Show Velmora\" brings a minimised window back, in front" wait_for 10 window_is "minimized=false active=true"
on_window 'c.minimized = true'
wait_for 5 window_is "minimized=true active=false"
status="$(later_start "$tmp/later.log")"
check "a second start exits 0 (status $status)" test "$status" = 0
check "... and brings the minimised window back, in front" wait_for 10 window_is "minimized=false active=true"

# 6. Without a tray host closing minimises; once the host is back, closing hides again.
stop "$waybar"
sleep 1
on_window 'c.closeWindow()'
check "closing without a tray host minimises the window" wait_for 10 window_is "minimized=true active=false"
start_waybar
check "... once the host is back the icon registers again" wait_for 10 item_registered "$app"
on_window 'c.minimized = false'
on_window 'c.closeWindow()'
check "... and closing hides again" wait_for 10 no_window

quit_by_menu
check "\"Quit Velmora\" in the tray menu ends the program with status 0 (status $status)" test "$status" = 0
check "no GTK warning or critical on any of it" no_gtk_criticals "$log"

# 7. Started into the tray, as at login: no window; the same shortcuts component answers.
log="$tmp/hidden.log"
start_velmora "$log" --hidden
check "a start into the tray registers the icon" wait_for 30 item_registered "$app"
check "... and holds the chords again" wait_for 10 log_has "[velmora] global shortcuts held through the desktop's portal"
check "... shows no window" no_window
check "... under the same component, no second one" test "$(components | grep -o 'velmora[a-z_0-9]*' | sort -u | tr '\n' ' ')" = "velmora_shortcuts "
invoke toggle-app
check "... and \"toggle-app\" from KDE shows the window, in front" wait_for 10 window_is "minimized=false active=true"
check "no GTK warning or critical on a start into the tray" no_gtk_criticals "$log"

finish
