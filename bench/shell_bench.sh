#!/usr/bin/env bash
# Start-up, memory, tray residency and idle cost of the desktop program against WebKitGTK's
# MiniBrowser on a static page, measured in the same run, on a virtual X server:
#   bench/shell_bench.sh PATH/TO/velmora [RUNS]
# Rows (medians over the runs; ratio = Velmora / MiniBrowser):
#  - exec -> first command: until the page's first bridge request reaches the back-end,
#    against MiniBrowser exec -> exit with --exit-after-load;
#  - exec -> list drawn: until two animation frames after the first list_profiles reply;
#  - PSS shown: total PSS of the program and all its descendants (WebKit's processes) once it
#    has settled (Velmora: list drawn; MiniBrowser: its web process started);
#  - PSS hidden: the same after the window has been hidden for the release delay (60 s;
#    VELMORA_BENCH_HIDDEN_MS shortens it for a quick run, in a build with test hooks);
#  - re-show -> list drawn: Shift+Super+P on the hidden window until the rebuilt page has
#    drawn its list, against MiniBrowser's load;
#  - idle CPU shown / hidden: CPU time of the whole tree over VELMORA_BENCH_IDLE_S seconds
#    (default 20), in % of one core, against MiniBrowser idle on its page; shown, both start
#    counting 10 s after settling, once the start-up's garbage collection and compiling
#    are over (Velmora's 4 s poll runs throughout);
#  - stop: bench/velmora_stop_bench beside the program, when it is built.
# Also prints where the start-up time goes (the program's and the page's own marks).
set -uo pipefail
if [ -z "${VELMORA_BENCH_BUS:-}" ]; then
  export VELMORA_BENCH_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi
velmora="$(realpath "${1:?usage: bench/shell_bench.sh PATH/TO/velmora [RUNS]}")"
runs="${2:-7}"
hidden_ms="${VELMORA_BENCH_HIDDEN_MS:-60000}"
idle_s="${VELMORA_BENCH_IDLE_S:-20}"
build_dir="$(dirname "$velmora")"
closer="$build_dir/tests/shell/velmora_x_close_window"
stop_bench="$build_dir/bench/velmora_stop_bench"
minibrowser="$(pkg-config --variable=libdir webkit2gtk-4.1)/webkit2gtk-4.1/MiniBrowser"
[ -x "$minibrowser" ] || { echo "MiniBrowser not found at $minibrowser" >&2; exit 1; }
[ -x "$closer" ] || { echo "the window closer is not built: cmake --build build --target velmora_x_close_window" >&2; exit 1; }

tmp="$(mktemp -d)"
xvfb_pid=""
watcher_pid=""
cleanup() {
  [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null; rm -rf "$tmp"
}
trap cleanup EXIT
n=150
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1440x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$n"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
# A tray host, as a desktop panel runs one: without it closing minimises instead of hiding,
# and the page would never be released.
/usr/bin/python3 "$(dirname "$0")/../tests/shell/support/status_notifier_watcher.py" >"$tmp/watcher.log" 2>&1 &
watcher_pid=$!
for _ in $(seq 100); do grep -qs ready "$tmp/watcher.log" && break; sleep 0.05; done
grep -q ready "$tmp/watcher.log" || { echo "the stand-in tray host did not start: $(cat "$tmp/watcher.log")" >&2; exit 1; }

# A static page of the same kind: a document, a stylesheet and a script.
page="$tmp/static"
mkdir -p "$page"
cat > "$page/index.html" <<'HTML'
<!doctype html><html><head><meta charset="utf-8"><title>Static</title>
<link rel="stylesheet" href="style.css"><script src="app.js" defer></script></head>
<body><main><h1>Profiles</h1><ul id="l"><li>Work</li><li>Personal</li></ul></main></body></html>
HTML
echo 'body{font-family:sans-serif;margin:40px}ul{border:1px solid #ccc;border-radius:8px}' > "$page/style.css"
echo 'document.getElementById("l").dataset.ready = "1";' > "$page/app.js"

now_us() { echo $(($(date +%s%N) / 1000)); }
median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
descendants() { # pid and every descendant pid, from one process listing
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2; pids[NR] = $1 }
    END {
      keep[root] = 1; print root
      do { added = 0
        for (i in pids) { p = pids[i]; if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; print p; added = 1 } }
      } while (added)
    }'
}
pss_kb() { # total PSS of a process tree, in KiB; the parts go to $tmp/pss-detail
  local total=0
  for p in $(descendants "$1"); do
    local v; v="$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)"
    echo "  $(cat "/proc/$p/comm" 2>/dev/null) ${v:-0} KiB" >> "$tmp/pss-detail"
    total=$((total + ${v:-0}))
  done
  echo "$total"
}
pss_kb_quiet() { local t=0; for p in $(descendants "$1"); do v="$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)"; t=$((t + ${v:-0})); done; echo "$t"; }
settled_pss_kb() { # PSS of the tree once two readings a second apart differ by < 2% (max 20 s)
  local prev=0 cur
  for _ in $(seq 20); do
    cur="$(pss_kb_quiet "$1")"
    if [ "$prev" -gt 0 ] && awk "BEGIN {d = $cur - $prev; if (d < 0) d = -d; exit !(d < 0.02 * $prev)}"; then break; fi
    prev="$cur"; sleep 1
  done
  pss_kb "$1"
}
cpu_snapshot() { # "TID NS" for every thread of a process tree: nanoseconds on a CPU so far
  # (the scheduler's own count: clock ticks would round an idle minute to 10 ms steps)
  for p in $(descendants "$1"); do
    for t in /proc/"$p"/task/*; do
      v="$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null)" && [ -n "$v" ] && echo "$p/${t##*/} $v"
    done
  done
}
idle_cpu_pct() { # % of one core the tree used over idle_s seconds
  # A thread that ended in between takes its count with it, so only threads seen at the end
  # are summed: from 0 when they started in between (GLib's pools end idle threads).
  cpu_snapshot "$1" > "$tmp/cpu-a"; sleep "$idle_s"; cpu_snapshot "$1" > "$tmp/cpu-b"
  awk -v s="$idle_s" 'NR == FNR {a[$1] = $2; next} {d += $2 - ($1 in a ? a[$1] : 0)} END {printf "%.3f", d * 100 / (s * 1e9)}' \
    "$tmp/cpu-a" "$tmp/cpu-b"
}
has_web_process() { for p in $(descendants "$1"); do [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "WebKitWebProces" ] && return 0; done; return 1; }
velmora_window() { xdotool search --onlyvisible --name '^Velmora$' | head -1; }
fresh_home() {
  export HOME="$tmp/home-$1" XDG_CONFIG_HOME="$tmp/home-$1/.config" XDG_DATA_HOME="$tmp/home-$1/.local/share"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
}
mark() { grep -m"${3:-1}" "bench $2 " "$1" | tail -1 | awk '{print $4}'; }
ms_between() { [ -n "$1" ] && [ -n "$2" ] && awk "BEGIN {printf \"%.1f\", ($2 - $1)/1000}" || echo nan; }

# One unmeasured start first: the first program on a new display and bus pays for starting
# the accessibility bus and for GDK's visual probe, whichever program that is.
"$minibrowser" --exit-after-load "file://$page/index.html" >/dev/null 2>&1

for f in v_cmd v_list mb v_pss mb_pss v_hpss v_show v_idle v_hidle mb_idle breakdown; do : > "$tmp/$f"; done
printf '%-4s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n' run "cmd-ms" "list-ms" "mb-ms" "pss-MiB" "mb-MiB" "hid-MiB" "reshow" "idle%" "hidle%" "mb-idle%"
for r in $(seq "$runs"); do
  fresh_home "$r"
  log="$tmp/v$r.log"
  t0="$(now_us)"
  VELMORA_BENCH=1 VELMORA_PAGE_RELEASE_MS="$hidden_ms" VELMORA_UPDATE_ENDPOINT="http://127.0.0.1:9/latest.json" "$velmora" 2>"$log" &
  vp=$!
  for _ in $(seq 1200); do grep -q 'bench list-drawn' "$log" && break; sleep 0.05; done
  echo "run $r velmora shown:" >> "$tmp/pss-detail"
  vpss="$(settled_pss_kb "$vp")"
  sleep 10; vidle="$(idle_cpu_pct "$vp")"
  # Hidden: closed like the user does, then past the release delay.
  "$closer" "$(velmora_window)"
  for _ in $(seq $((hidden_ms / 100 + 600))); do grep -q 'bench page-released' "$log" && break; sleep 0.1; done
  for _ in $(seq 100); do has_web_process "$vp" || break; sleep 0.1; done
  echo "run $r velmora hidden:" >> "$tmp/pss-detail"
  vhpss="$(settled_pss_kb "$vp")"
  vhidle="$(idle_cpu_pct "$vp")"
  # Shown again by the shortcut: the page is built again and draws its list.
  xdotool key shift+super+p
  for _ in $(seq 600); do [ "$(grep -c 'bench list-drawn' "$log")" -ge 2 ] && break; sleep 0.05; done
  kill "$vp" 2>/dev/null; wait "$vp" 2>/dev/null

  cms="$(ms_between "$t0" "$(mark "$log" first-command)")"
  lms="$(ms_between "$t0" "$(mark "$log" list-drawn)")"
  shms="$(ms_between "$(mark "$log" page-rebuild)" "$(mark "$log" list-drawn 2)")"
  [ "$cms" != nan ] && echo "$cms" >> "$tmp/v_cmd"
  [ "$lms" != nan ] && echo "$lms" >> "$tmp/v_list"
  [ "$shms" != nan ] && echo "$shms" >> "$tmp/v_show"
  # Where the start-up time went, from exec.
  {
    for m in main backend-ready config-ready gtk-ready view-created window-built main-loop window-mapped load-committed \
             first-command list-reply load-finished list-drawn; do
      echo "$m $(ms_between "$t0" "$(mark "$log" "$m")")"
    done
    timing="$(grep -m1 'bench page-timing' "$log" | cut -d' ' -f4-)"
    origin="$(printf '%s' "$timing" | grep -oE '"origin":[0-9.]+' | cut -d: -f2)"
    for k in responseEnd domInteractive script render; do
      v="$(printf '%s' "$timing" | grep -oE "\"$k\":[0-9.]+" | cut -d: -f2)"
      if [ -n "$origin" ] && [ -n "$v" ]; then echo "page:$k $(awk "BEGIN {printf \"%.1f\", ($origin + $v) - $t0/1000}")"; fi
    done
  } >> "$tmp/breakdown"

  t0="$(now_us)"
  "$minibrowser" --exit-after-load "file://$page/index.html" >/dev/null 2>&1
  mbms="$(awk "BEGIN {printf \"%.1f\", ($(now_us) - $t0)/1000}")"
  echo "$mbms" >> "$tmp/mb"

  "$minibrowser" "file://$page/index.html" >/dev/null 2>&1 &
  mp=$!
  for _ in $(seq 600); do has_web_process "$mp" && break; sleep 0.05; done
  echo "run $r MiniBrowser:" >> "$tmp/pss-detail"
  mpss="$(settled_pss_kb "$mp")"
  sleep 10; midle="$(idle_cpu_pct "$mp")"
  kill "$mp" 2>/dev/null; wait "$mp" 2>/dev/null
  echo "$vpss" >> "$tmp/v_pss"; echo "$mpss" >> "$tmp/mb_pss"; echo "$vhpss" >> "$tmp/v_hpss"
  echo "$vidle" >> "$tmp/v_idle"; echo "$vhidle" >> "$tmp/v_hidle"; echo "$midle" >> "$tmp/mb_idle"
  printf '%-4s %9s %9s %9s %9.1f %9.1f %9.1f %9s %9s %9s %9s\n' "$r" "$cms" "$lms" "$mbms" "$(awk "BEGIN {print $vpss/1024}")" \
    "$(awk "BEGIN {print $mpss/1024}")" "$(awk "BEGIN {print $vhpss/1024}")" "$shms" "$vidle" "$vhidle" "$midle"
done

med() { median < "$tmp/$1"; }
ratio() { awk "BEGIN {if ($2 > 0 && \"$1\" != \"nan\") printf \"%.2f\", $1/$2; else print \"nan\"}"; }
mib() { awk "BEGIN {printf \"%.1f\", $1/1024}"; }
mc="$(med v_cmd)"; ml="$(med v_list)"; mm="$(med mb)"; vp="$(med v_pss)"; mp="$(med mb_pss)"; hp="$(med v_hpss)"
ms="$(med v_show)"; vi="$(med v_idle)"; hi="$(med v_hidle)"; mi="$(med mb_idle)"
echo
echo "Medians of $runs runs (hidden for $((hidden_ms / 1000)) s, idle measured over $idle_s s):"
printf '%-44s %12s %12s %8s %s\n' row Velmora MiniBrowser ratio goal
printf '%-44s %9s ms %9s ms %8s %s\n' "exec -> first command" "$mc" "$mm" "$(ratio "$mc" "$mm")" "<= 0.9"
printf '%-44s %9s ms %9s ms %8s %s\n' "exec -> list drawn" "$ml" "$mm" "$(ratio "$ml" "$mm")" "<= 1.0"
printf '%-44s %8s MiB %8s MiB %8s %s\n' "PSS, window shown" "$(mib "$vp")" "$(mib "$mp")" "$(ratio "$vp" "$mp")" "<= 1.0"
printf '%-44s %8s MiB %8s MiB %8s %s\n' "PSS, hidden past the release delay" "$(mib "$hp")" "$(mib "$mp")" "$(ratio "$hp" "$mp")" "<= 120 MiB"
printf '%-44s %9s ms %9s ms %8s %s\n' "shown again -> list drawn" "$ms" "$mm" "$(ratio "$ms" "$mm")" "<= 1.0"
printf '%-44s %10s %% %10s %% %8s %s\n' "idle CPU, shown (one core)" "$vi" "$mi" "$(ratio "$vi" "$mi")" "<= 0.3 %"
printf '%-44s %10s %% %10s %% %8s %s\n' "idle CPU, hidden (one core)" "$hi" "$mi" "$(ratio "$hi" "$mi")" "<= 0.05 %"
echo
echo "Start-up, median ms from exec (program marks; page: marks of the page's own clock):"
for name in $(awk '!seen[$1]++ {print $1}' "$tmp/breakdown"); do
  printf '  %-22s %8s\n' "$name" "$(awk -v n="$name" '$1 == n && $2 != "nan" {print $2}' "$tmp/breakdown" | median)"
done
if [ -x "$stop_bench" ]; then
  echo
  "$stop_bench"
fi
echo
echo "PSS by process:"
cat "$tmp/pss-detail"
