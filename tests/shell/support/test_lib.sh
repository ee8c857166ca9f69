# shellcheck shell=bash
# Shared by the shell's display tests and the real-desktop tests (sourced): a private
# temporary folder, every process started ended by its id, waiting, results, and reading the
# tray menu over D-Bus as a tray host does.
tmp="$(mktemp -d "${TMPDIR:-/tmp}/velmora-test.XXXXXX")"
chmod 700 "$tmp"  # may hold a runtime folder
pids_to_end=()
cleanup() {
  local i p
  exec 2>/dev/null  # a component that crashes on SIGTERM (gnome-shell does) is no finding
  for ((i = ${#pids_to_end[@]} - 1; i >= 0; i--)); do kill "${pids_to_end[i]}" 2>/dev/null; done
  for _ in $(seq 30); do
    local left=0
    for p in "${pids_to_end[@]}"; do kill -0 "$p" 2>/dev/null && left=1; done
    [ "$left" = 0 ] && break
    sleep 0.1
  done
  for p in "${pids_to_end[@]}"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
# end_at_exit PID: the process is ended when the test ends, whatever happened.
end_at_exit() { pids_to_end+=("$1"); }
stop() { # stop PID: ends one process now
  kill "$1" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}
alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }

passed=0
failed=0
ok() { echo "PASS: $1"; passed=$((passed + 1)); }
bad() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() { # check DESCRIPTION COMMAND...
  local what="$1"; shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}
# wait_for SECONDS COMMAND...: true once the command succeeds.
wait_for() {
  local limit=$(($1 * 10)); shift
  for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
show_logs() { # show_logs [LOG]: the tail of LOG, or of every log of the test
  local f
  if [ -n "${1:-}" ]; then
    [ -f "$1" ] || return 0
    echo "--- velmora output ---"
    grep -v '^dbus-daemon' "$1" | tail -40
    return 0
  fi
  for f in "$tmp"/*.log; do
    [ -s "$f" ] || continue
    echo "--- $(basename "$f") ---"
    grep -v '^dbus-daemon' "$f" | tail -25
  done
}
finish() { # finish [LOG]: the logs on failure, the totals, and the status
  [ "$failed" -gt 0 ] && show_logs "${1:-}"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
give_up() { echo "FAIL: $1"; show_logs; echo "$passed passed, $((failed + 1)) failed"; exit 1; }

page_answered() { grep -qE '^\[velmora\] command [a-z_]+ -> ' "$1"; }

# The unique bus name of process PID that serves the tray menu (com.canonical.dbusmenu).
menu_owner() {
  local name pid
  # Usually the connection that holds the program's own name; else any of that process.
  name="$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetNameOwner io.velmora.Velmora 2>/dev/null | grep -oE ':[0-9.]+')"
  if [ -n "$name" ] && gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
       --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null | grep -qE "[( ]$1,"; then
    echo "$name"
    return 0
  fi
  for name in $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                  --method org.freedesktop.DBus.ListNames | grep -oE "':[0-9.]+'" | tr -d "'"); do
    pid="$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
             --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null | grep -oE '[0-9]+' | tail -1)"
    [ "$pid" = "$1" ] || continue
    if gdbus introspect --session --dest "$name" --object-path /org/ayatana/NotificationItem/main/Menu 2>/dev/null | grep -q dbusmenu; then
      echo "$name"
      return 0
    fi
  done
  return 1
}
menu_layout() { # menu_layout OWNER: the tray menu's layout as the dbusmenu interface gives it
  gdbus call --session --dest "$1" --object-path /org/ayatana/NotificationItem/main/Menu \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []'
}
menu_labels() { # menu_labels OWNER: the item labels in order, "|" between them
  menu_layout "$1" | grep -oE "'label': <'[^']*'>" | sed -E "s/'label': <'(.*)'>/\1/" | paste -sd '|'
}
# menu_click OWNER LABEL: clicks the tray menu item with that label, as a tray host does.
menu_click() {
  local layout id
  layout="$(menu_layout "$1")" || return 1
  id="$(printf '%s' "$layout" | grep -oE "\(([0-9]+), \{[^}]*'label': <'$2'>" | head -1 | grep -oE '^\([0-9]+' | tr -d '(')"
  [ -n "$id" ] || return 1
  gdbus call --session --dest "$1" --object-path /org/ayatana/NotificationItem/main/Menu \
    --method com.canonical.dbusmenu.Event -- "$id" clicked '<"">' 0 >/dev/null
}
