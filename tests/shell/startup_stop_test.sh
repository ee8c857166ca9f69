#!/usr/bin/env bash
# Display test of a start-up that has to stop (Xvfb, private session bus):
#   startup_stop_test.sh PATH/TO/velmora
# A damaged profiles.json: without a display the reason goes to standard error and the
# status is 101; with one, a dialog gives the reason and the path, "Open folder" opens the
# folder and the dialog stays, "Keep a copy and start empty" renames the file beside itself
# and starts, "Quit" ends as without a display.
set -uo pipefail
if [ -z "${VELMORA_DISPLAY_TEST_BUS:-}" ]; then
  export VELMORA_DISPLAY_TEST_BUS=1
  exec dbus-run-session --config-file="$(dirname "$0")/support/session-bus.conf" -- bash "$0" "$@"
fi
velmora="${1:?velmora path}"
support="$(dirname "$0")/support"
# shellcheck source=support/display_lib.sh
source "$support/display_lib.sh"

app_dir="$XDG_CONFIG_HOME/Velmora"
list="$app_dir/profiles.json"
damaged='[{"id": "3f8a2f7c-1b7e-4c2d-9a51-2c0e6d1f0a11", "name": '

# A stand-in file manager, the desktop's handler for folders: it notes what it was given
# (GIO hands a local folder over as a path or as a file:// address).
opened="$tmp/opened"
cat >"$tmp/file-manager" <<SH
#!/bin/sh
printf '%s\n' "\$1" >>"$opened"
SH
chmod +x "$tmp/file-manager"
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$XDG_DATA_HOME/applications/stand-in-files.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Stand-in files
Exec=$tmp/file-manager %u
MimeType=inode/directory;
DESKTOP
printf '[Default Applications]\ninode/directory=stand-in-files.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

dialog_title='Velmora cannot start'
# press LABEL-MNEMONIC-KEY: the dialog's button through its mnemonic (Alt + underlined letter).
press() {
  local wid
  wid="$(visible_window "$dialog_title")"
  xdotool windowfocus --sync "$wid" 2>/dev/null
  sleep 0.3
  xdotool key "alt+$1"
}

# 1. No display: the reason on standard error, status 101, the file untouched.
printf '%s' "$damaged" >"$list"
env -u DISPLAY -u WAYLAND_DISPLAY "$velmora" >/dev/null 2>"$tmp/nodisplay.err"
status=$?
check "without a display a damaged list stops with status 101 (status $status)" test "$status" = 101
expected_line="$(grep '^failed to initialize Velmora profile store: ' "$tmp/nodisplay.err")"
check "... and says why on standard error" test -n "$expected_line"
check "... and leaves the file as it was" test "$(cat "$list")" = "$damaged"

start_xvfb

# 2. With a display: the dialog; "Open folder" opens the folder and the dialog stays;
#    "Quit" ends as without a display.
"$velmora" >/dev/null 2>"$tmp/quit.err" &
app=$!
end_at_exit "$app"
check "with a display the dialog \"$dialog_title\" is shown" wait_for 20 window_shown "$dialog_title"
press o
check "\"Open folder\" opens the list's folder in the file manager" \
  wait_for 10 grep -qxE "(file://)?$app_dir/?" "$opened"
sleep 0.5
check "... and the dialog stays" window_shown "$dialog_title"
press q
status=""
if wait_for 10 gone "$app"; then wait "$app"; status=$?; fi
check "\"Quit\" ends with status 101 (status $status)" test "$status" = 101
check "... with the same line on standard error" grep -qxF -- "$expected_line" "$tmp/quit.err"
check "... and leaves the file as it was" test "$(cat "$list")" = "$damaged"
check "... and no copy" test -z "$(find "$app_dir" -mindepth 1 -maxdepth 1 -name '*damaged*' -print -quit)"

# 3. "Keep a copy and start empty": the file is renamed beside itself and the program starts.
: >"$list"  # a zero-byte list, as a full disk leaves it
log="$tmp/keep.err"
"$velmora" >/dev/null 2>"$log" &
app=$!
end_at_exit "$app"
wait_for 20 window_shown "$dialog_title"
press k
check "\"Keep a copy and start empty\" starts the program" wait_for 20 window_shown Velmora
check "... which keeps running" alive "$app"
copies="$(find "$app_dir" -mindepth 1 -maxdepth 1 -regextype posix-extended \
  -regex '.*/profiles\.json\.damaged-[0-9]{8}-[0-9]{6}' -printf '%f\n')"
check "... the file is kept beside itself with a time stamp ($copies)" test "$(printf '%s\n' "$copies" | grep -c .)" = 1
check "... with its bytes (zero)" test -f "$app_dir/$copies" -a ! -s "$app_dir/$copies"
check "... and the list starts empty" bash -c "[ ! -e '$list' ] || grep -qx '\[\]' '$list'"
check "... the dialog has gone" window_hidden "$dialog_title"

finish "$log"
