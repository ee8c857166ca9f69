#!/usr/bin/env bash
# The shell in an X11 session (Xvfb):
#   x11_test.sh PATH/TO/velmora PATH/TO/velmoractl PATH/TO/x_close_window
# 1. KDE's own components on X11: its global-shortcuts service and xdg-desktop-portal with
#    the KDE back-end, and Debian's status-notifier-watcher + gtk-sni-tray-standalone as the
#    tray. The chords are held through the portal and real key presses reach the program;
#    the icon registers, closing hides, the tray menu shows and quits.
# 2. A portal that lists the interface but refuses the chords: the program falls back to
#    its own X11 key grabs, and real key presses reach it.
# 3. Start at login: the entry the program writes, as systemd's autostart generator and
#    dex read it, starts "velmora --hidden": the tray icon and no window.
set -uo pipefail
velmora="${1:?velmora path}"
velmoractl="${2:?velmoractl path}"
closer="${3:?x_close_window path}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"
kde_portal=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
generator=/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator
need Xvfb xdotool kglobalaccel5 status-notifier-watcher gtk-sni-tray-standalone dex /usr/libexec/xdg-desktop-portal \
  "$kde_portal" "$generator" gdbus

start_bus session
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1440x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
end_at_exit $!
export DISPLAY=":$n" XDG_SESSION_TYPE=x11 GDK_BACKEND=x11 QT_QPA_PLATFORM=xcb
wait_for 10 test -e "/tmp/.X11-unix/X$n" || give_up "Xvfb did not start"

status-notifier-watcher >"$tmp/sn-watcher.log" 2>&1 &
end_at_exit $!
wait_for 10 bus_has org.kde.StatusNotifierWatcher || give_up "status-notifier-watcher did not start"
gtk-sni-tray-standalone >"$tmp/sni-tray.log" 2>&1 &
end_at_exit $!
host_registered() {
  gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered 2>/dev/null |
    grep -q true
}
wait_for 20 host_registered || give_up "gtk-sni-tray-standalone did not register as tray host"

visible_window() { xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1; }
window_shown() { [ -n "$(visible_window)" ]; }
window_hidden() { [ -z "$(visible_window)" ]; }
log_has() { grep -qF -- "$1" "$log"; }
events() { grep -cF "[velmora] event global-shortcut \"$1\"" "$log"; }
close_window() { "$closer" "$(visible_window)"; }  # WM_DELETE_WINDOW, as a window manager sends it

# ---- 1. KDE's components on X11 --------------------------------------------------------
XDG_CURRENT_DESKTOP=KDE kglobalaccel5 >"$tmp/kglobalaccel.log" 2>&1 &
kga=$!
end_at_exit "$kga"
wait_for 20 bus_has org.kde.kglobalaccel || give_up "kglobalaccel5 did not start"
XDG_CURRENT_DESKTOP=KDE "$kde_portal" >"$tmp/portal-kde.log" 2>&1 &
portal_kde=$!
end_at_exit "$portal_kde"
wait_for 20 bus_has org.freedesktop.impl.portal.desktop.kde || give_up "the KDE portal back-end did not start"
XDG_CURRENT_DESKTOP=KDE /usr/libexec/xdg-desktop-portal >"$tmp/portal.log" 2>&1 &
portal=$!
end_at_exit "$portal"
wait_for 20 bus_has org.freedesktop.portal.Desktop || give_up "xdg-desktop-portal did not start"

log="$tmp/velmora.log"
XDG_CURRENT_DESKTOP=KDE start_velmora "$log"
check "the window maps" wait_for 30 window_shown
check "... and the page's first command is answered" wait_for 30 page_answered "$log"
check "the tray icon registers with the watcher" wait_for 10 item_registered "$app"
check "the chords are held through KDE's portal" wait_for 10 log_has "[velmora] global shortcuts held through the desktop's portal"
# kglobalaccel5 grabs the keys on the X server some time after the portal has answered
# (up to a few seconds on a busy machine): the first chord is pressed until it arrives.
more_events() { [ "$(events "$1")" -gt "$2" ]; }  # more_events NAME COUNT
press_until_event() { # press_until_event NAME KEYS: true once a press has reached the program
  local before i
  before="$(events "$1")"
  for i in 1 2 3 4 5 6; do
    xdotool key "$2"
    wait_for 2 more_events "$1" "$before" && return 0
  done
  return 1
}
check "Shift+Super+L, grabbed by KDE's service, sends global-shortcut launch-last" press_until_event launch-last shift+super+l
before="$(events launch-last)"
xdotool key shift+super+l
wait_for 5 more_events launch-last "$before"
sleep 1
check "... each press once (no second grab of our own)" test "$(events launch-last)" = $((before + 1))
xdotool key shift+super+p
check "Shift+Super+P sends global-shortcut toggle-app" wait_for 5 log_has '[velmora] event global-shortcut "toggle-app"'
close_window
check "closing with a tray host hides the window" wait_for 10 window_hidden
check "... and the process stays" alive "$app"
show_by_menu
check "\"Show Velmora\" in the tray menu shows it again" wait_for 10 window_shown
quit_by_menu
check "\"Quit Velmora\" ends the program with status 0 (status $status)" test "$status" = 0
check "no GTK warning or critical" no_gtk_criticals "$log"
stop "$portal"
stop "$portal_kde"
stop "$kga"

# ---- 2. A portal that lists the interface and refuses the chords -----------------------
/usr/bin/python3 "$here/../shell/support/shortcuts_portal.py" --refuse >"$tmp/refusing-portal.log" 2>&1 &
end_at_exit $!
wait_for 10 grep -q ready "$tmp/refusing-portal.log" || give_up "the refusing portal did not start"
log="$tmp/refused.log"
start_velmora "$log" --hidden
check "a refusing portal is asked" wait_for 20 grep -q '^bound ' "$tmp/refusing-portal.log"
check "... and the program grabs the keys itself instead" wait_for 10 log_has "X11 key grabs for the others"
# Started hidden there is no page yet: the chord's action is carried out without it.
xdotool key shift+super+l
check "Shift+Super+L through the key grab shows the hidden window" wait_for 10 window_shown
wait_for 30 page_answered "$log"  # the page built for it listens from here on
xdotool key shift+super+l
check "... and, with the page, sends global-shortcut launch-last" \
  wait_for 5 log_has '[velmora] event global-shortcut "launch-last"'
xdotool key shift+super+p
check "Shift+Super+P through the key grab sends global-shortcut toggle-app" \
  wait_for 5 log_has '[velmora] event global-shortcut "toggle-app"'
quit_by_menu
check "\"Quit Velmora\" ends it with status 0 (status $status)" test "$status" = 0

# ---- 3. Start at login -----------------------------------------------------------------
"$velmoractl" update_preferences '{"preferences":{"startAtLogin":true}}' >"$tmp/velmoractl.log" 2>&1
entry="$XDG_CONFIG_HOME/autostart/velmora.desktop"
check "turning on start at login writes the autostart entry" test -f "$entry"
mkdir -p "$tmp/units"
XDG_CONFIG_DIRS="$tmp/no-system-entries" "$generator" "$tmp/units" "$tmp/units" "$tmp/units" 2>"$tmp/generator.log"
unit="$(ls "$tmp"/units/app-velmora@autostart.service 2>/dev/null)"
check "systemd's autostart generator makes a unit of it" test -n "$unit"
check "... whose command starts the program into the tray" grep -qE '^ExecStart=.*velmora"? --hidden$' "${unit:-/dev/null}"
# dex runs the entries of the autostart folders as a desktop does at login (here only the
# private one). It leaves the program behind on its own, so the program is found, and later
# stopped, by the process id behind its bus name.
check "dex reads the entry as \"velmora --hidden\"" bash -c "dex -a -d -s '$XDG_CONFIG_HOME/autostart' | grep -qE 'velmora\"? --hidden\$'"
VELMORA_DEBUG_BRIDGE=1 dex -a -s "$XDG_CONFIG_HOME/autostart" >"$tmp/autostart.log" 2>&1
log="$tmp/autostart.log"
app=""
instance_pid() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID io.velmora.Velmora 2>/dev/null | grep -oE '[0-9]+' | tail -1
}
wait_for 20 bus_has io.velmora.Velmora && app="$(instance_pid)"
[ -n "$app" ] && end_at_exit "$app"
check "dex starts the entry's program" test -n "$app"
check "... which registers its tray icon" wait_for 20 item_registered "${app:-none}"
sleep 1
check "... and shows no window" window_hidden
show_by_menu
check "... until \"Show Velmora\" in the tray" wait_for 10 window_shown
owner="$(menu_owner "${app:-none}")" && { menu_click "$owner" 'Quit Velmora' || true; }
check "\"Quit Velmora\" ends it" wait_for 10 gone "${app:-none}"

finish
