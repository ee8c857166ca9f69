#!/usr/bin/env bash
# The shell against GNOME Shell 43 on Wayland:   gnome_test.sh PATH/TO/velmora
# gnome-shell --headless on a virtual monitor, with Debian's AppIndicator extension as the
# tray's watcher and host, on private session and system buses. Without the extension: no
# GTK warning at start, and closing minimises. With it: the icon registers, closing hides
# (also while the shell is busy: closing never waits on it), and a minimised window comes
# back, to the front, from the tray menu and from a second start.
set -uo pipefail
velmora="${1:?velmora path}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"
need gnome-shell gdbus
indicator_extension=ubuntu-appindicators@ubuntu.com  # Debian's gnome-shell-extension-appindicator
[ -d "/usr/share/gnome-shell/extensions/$indicator_extension" ] ||
  { echo "FAIL: gnome-shell-extension-appindicator is missing; tools/install-deps.sh installs it"; echo "0 passed, 1 failed"; exit 1; }

start_bus session
# An empty system bus of its own: the shell looks there for logind, accounts, networking,
# and must find nothing of the machine's.
start_bus system
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland GSETTINGS_BACKEND=keyfile
# The shell's Eval method answers only in unsafe mode; this extension of the test's own
# turns it on, so the test can read and change window state.
eval_extension="velmora-test-eval@velmora.io"
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions/$eval_extension" "$XDG_CONFIG_HOME/glib-2.0/settings"
cat >"$XDG_DATA_HOME/gnome-shell/extensions/$eval_extension/metadata.json" <<JSON
{ "uuid": "$eval_extension", "name": "Velmora test access", "description": "Lets the test read window state", "shell-version": ["43"] }
JSON
cat >"$XDG_DATA_HOME/gnome-shell/extensions/$eval_extension/extension.js" <<'JS'
function init() {}
function enable() { global.context.unsafe_mode = true; }
function disable() { global.context.unsafe_mode = false; }
JS
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<KEYS
[org/gnome/shell]
enabled-extensions=['$eval_extension']
disable-user-extensions=false
welcome-dialog-last-shown-version='999'
KEYS
gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display wayland-velmora >"$tmp/gnome-shell.log" 2>&1 &
end_at_exit $!
export WAYLAND_DISPLAY=wayland-velmora GDK_BACKEND=wayland

shell_eval() { # shell_eval JS: the value of the expression, as GNOME Shell sees it
  local out
  out="$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --method org.gnome.Shell.Eval "$1" 2>/dev/null)" || return 1
  case "$out" in "(true, "*) ;; *) return 1 ;; esac
  out="${out#(true, \'}"
  printf '%s\n' "${out%\')}" | tr -d '"\\'
}
wait_for 60 shell_eval 1 || give_up "GNOME Shell did not start"
windows='global.get_window_actors().map(a => a.meta_window).filter(w => w.get_title() === "Velmora")'
# "minimized=B top=B" of the mapped window titled Velmora (top: above every other window),
# or nothing. A headless shell has no seat to give the focus to, so the stacking order tells.
main_window() {
  shell_eval "$windows.map(w => 'minimized=' + w.minimized + ' top=' + (global.display.sort_windows_by_stacking(global.get_window_actors().map(a => a.meta_window)).slice(-1)[0] === w)).join(';')"
}
window_is() { [ "$(main_window)" = "$1" ]; }
window_minimized() { main_window | grep -q "^minimized=true"; }
no_window() { [ -z "$(main_window)" ]; }
on_window() { shell_eval "$windows.forEach(w => { $1; }); 1" >/dev/null; }
extension() { # extension enable|disable
  shell_eval "Main.extensionManager.${1}Extension('$indicator_extension')" >/dev/null
}
watcher_here() { bus_has org.kde.StatusNotifierWatcher; }
# The shell asks the window to close, then is busy for 1.5 s (as while it lays out or
# animates): a program that asks it something then waits that long for the answer.
close_while_busy() {
  on_window 'w.delete(global.get_current_time()); imports.gi.GLib.timeout_add(0, 1, () => { const s = Date.now(); while (Date.now() - s < 1500) {} return false; })'
}
log="$tmp/velmora.log"

# 1. No tray watcher at all (the extension off): no XEmbed icon is tried, no GTK warning;
#    closing minimises.
start_velmora "$log"
check "the window maps, in front" wait_for 30 window_is "minimized=false top=true"
check "... and the page's first command is answered" wait_for 30 page_answered "$log"
sleep 1
check "without a tray watcher no GTK warning or critical is printed" no_gtk_criticals "$log"
on_window 'w.delete(global.get_current_time())'
check "closing without a tray host minimises the window" wait_for 10 window_minimized
check "... and the process stays" alive "$app"

# 2. The extension comes: the icon registers with it.
extension enable
wait_for 10 watcher_here || bad "the AppIndicator extension did not start its watcher"
check "the tray icon registers once the AppIndicator extension runs" wait_for 10 item_registered "$app"

# 3. The minimised window comes back from the tray menu, in front.
show_by_menu
check "\"Show Velmora\" brings the minimised window back, in front" wait_for 10 window_is "minimized=false top=true"

# 4. With the extension as host, closing hides, even while the shell is busy.
on_window 'w.delete(global.get_current_time())'
check "closing with a tray host hides the window" wait_for 10 no_window
show_by_menu
check "\"Show Velmora\" shows the hidden window, in front" wait_for 10 window_is "minimized=false top=true"
busy_hidden=0
for _ in 1 2 3; do
  close_while_busy
  wait_for 5 no_window && busy_hidden=$((busy_hidden + 1))
  sleep 0.5
  show_by_menu
  wait_for 10 window_is "minimized=false top=true"
done
check "closing while the shell is busy hides the window ($busy_hidden of 3)" test "$busy_hidden" = 3

# 5. A minimised window comes back from a second start. (A window shown less than a second
#    before is left to settle rather than mapped again: the page asks to show it too.)
sleep 1.2
on_window 'w.minimize()'
wait_for 5 window_minimized
status="$(later_start "$tmp/later.log")"
check "a second start exits 0 (status $status)" test "$status" = 0
check "... and brings the minimised window back, in front" wait_for 10 window_is "minimized=false top=true"

quit_by_menu
check "\"Quit Velmora\" in the tray menu ends the program with status 0 (status $status)" test "$status" = 0
check "no GTK warning or critical on any of it" no_gtk_criticals "$log"

finish
