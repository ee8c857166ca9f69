#!/usr/bin/env bash
# Start-up, memory, tray residency and idle cost of the desktop program against WebKitGTK's
# MiniBrowser on a static page, and its tray figures against a bare GTK tray program
# (bench/bare_tray.c, built here with gcc), all measured in the same run, on a virtual X
# server with a stand-in tray host:
#   bench/shell_bench.sh PATH/TO/velmora [RUNS]
# Rows (min / median / max over the runs; ratio = Velmora / peer, of the medians, and its
# range over the runs' own ratios). Every memory row is given three ways, from smaps_rollup
# summed over the process tree: USS (Private_Clean + Private_Dirty: the pages no other
# process maps), RSS, PSS (shared pages split among every process mapping them) and, of the
# USS, the written part (Private_Dirty: heap, relocations, written data). PSS and USS both
# move with what else runs: a library page that no other process maps at that moment counts
# as private (Private_Clean), so the bare tray program's USS is lower on a desktop full of
# GTK programs than alone. The written part alone holds on any machine. The tray goals are
# on USS, with the written part beside them. The bare
# tray program, Velmora and MiniBrowser are measured one at a time: none of them, nor any
# process of theirs, runs while another is measured.
#  - exec -> first command: until the page's first bridge request reaches the back-end,
#    against MiniBrowser exec -> exit with --exit-after-load;
#  - exec -> list drawn: until two animation frames after the first list_profiles reply;
#  - memory shown: the program and all its descendants (WebKit's processes) once settled
#    (Velmora: list drawn; MiniBrowser: its web process started);
#  - memory hidden: the same after the window has been hidden for the release delay (60 s;
#    VELMORA_BENCH_HIDDEN_MS shortens it for a quick run, in a build with test hooks),
#    against the bare tray program;
#  - --hidden start: memory of the tree 10 s after `velmora --hidden` (start at login) and its
#    number of helper processes, against the bare tray program;
#  - first show after a --hidden start -> list drawn, and shown again after the release ->
#    list drawn: Shift+Super+P until the page built for it has drawn its list, against
#    MiniBrowser's cold start;
#  - idle CPU shown / hidden: CPU time of the whole tree over VELMORA_BENCH_IDLE_S seconds
#    (default 20), in % of one core, against MiniBrowser idle on its page; shown, both start
#    counting 10 s after settling, once the start-up's garbage collection and compiling
#    are over (Velmora's 4 s watch of the list runs throughout);
#  - stop: bench/velmora_stop_bench beside the program, when it is built.
# Also prints where the start-up time goes (the program's and the page's own marks) and
# where the hidden program's memory is (its largest mappings by PSS, from smaps).
set -uo pipefail
if [ -z "${VELMORA_BENCH_BUS:-}" ]; then
  export VELMORA_BENCH_BUS=1
  # A bus that starts nothing of the machine's on demand (no portal, no accessibility
  # registry), as the display tests use: only what the benchmark starts runs.
  exec dbus-run-session --config-file="$(dirname "$0")/../tests/shell/support/session-bus.conf" -- bash "$0" "$@"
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
bench_src="$(cd "$(dirname "$0")" && pwd)"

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

# The floor for a tray program: GTK, an indicator with a one-item menu, nothing else.
bare_tray="$tmp/bare_tray"
# shellcheck disable=SC2046
gcc -O2 -o "$bare_tray" "$bench_src/bare_tray.c" $(pkg-config --cflags --libs gtk+-3.0 ayatana-appindicator3-0.1) ||
  { echo "cannot build bench/bare_tray.c (gcc, pkg-config gtk+-3.0 ayatana-appindicator3-0.1)" >&2; exit 1; }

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
mem_kb() { # "USS RSS PSS DIRTY" of a process tree, in KiB; the parts go to $tmp/pss-detail
  local uss=0 rss=0 pss=0 dirty=0
  for p in $(descendants "$1"); do
    local u r s d
    read -r u r s d < <(awk '/^Rss:/ {r = $2} /^Pss:/ {s = $2} /^Private_(Clean|Dirty):/ {u += $2} /^Private_Dirty:/ {d = $2}
                             END {print u + 0, r + 0, s + 0, d + 0}' "/proc/$p/smaps_rollup" 2>/dev/null || echo "0 0 0 0")
    echo "  $(cat "/proc/$p/comm" 2>/dev/null) USS ${u:-0} (written ${d:-0}) RSS ${r:-0} PSS ${s:-0} KiB" >> "$tmp/pss-detail"
    uss=$((uss + ${u:-0})); rss=$((rss + ${r:-0})); pss=$((pss + ${s:-0})); dirty=$((dirty + ${d:-0}))
  done
  echo "$uss $rss $pss $dirty"
}
pss_kb_quiet() { local t=0; for p in $(descendants "$1"); do v="$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)"; t=$((t + ${v:-0})); done; echo "$t"; }
settled_mem_kb() { # "USS RSS PSS" of the tree once two PSS readings a second apart differ by < 2% (max 20 s)
  local prev=0 cur
  for _ in $(seq 20); do
    cur="$(pss_kb_quiet "$1")"
    if [ "$prev" -gt 0 ] && awk "BEGIN {d = $cur - $prev; if (d < 0) d = -d; exit !(d < 0.02 * $prev)}"; then break; fi
    prev="$cur"; sleep 1
  done
  mem_kb "$1"
}
# Appends one reading "USS RSS PSS" to the files NAME_uss, NAME_rss and NAME_pss.
record_mem() {
  local u r p d; read -r u r p d <<< "$2"
  echo "$u" >> "$tmp/$1_uss"; echo "$r" >> "$tmp/$1_rss"; echo "$p" >> "$tmp/$1_pss"; echo "$d" >> "$tmp/$1_dirty"
}
# Ends the program $1 and waits until no process of its tree is left, so that the next one
# is measured alone (WebKit's processes outlive their parent by a moment).
end_tree() {
  local tree; tree="$(descendants "$1")"
  kill "$1" 2>/dev/null; wait "$1" 2>/dev/null
  for _ in $(seq 100); do
    local left=""
    for p in $tree; do kill -0 "$p" 2>/dev/null && left="$left $p"; done
    [ -z "$left" ] && return
    sleep 0.05
  done
  # shellcheck disable=SC2086
  kill -9 $left 2>/dev/null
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
helper_count() { descendants "$1" | tail -n +2 | wc -l; }
smaps_top() { # the largest mappings of one process by PSS, in KiB, grouped by file
  awk '/^[0-9a-f]+-[0-9a-f]+ / {name = (NF >= 6) ? $6 : "[anon]"} /^Pss:/ {pss[name] += $2}
       END {for (n in pss) if (pss[n] >= 512) printf "    %7d KiB  %s\n", pss[n], n}' "/proc/$1/smaps" 2>/dev/null | sort -rn | head -25
}
has_web_process() { for p in $(descendants "$1"); do [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "WebKitWebProces" ] && return 0; done; return 1; }
velmora_window() { xdotool search --onlyvisible --name '^Velmora$' | head -1; }
fresh_home() {
  export HOME="$tmp/home-$1" XDG_CONFIG_HOME="$tmp/home-$1/.config" XDG_DATA_HOME="$tmp/home-$1/.local/share"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
}
mark() { grep -m"${3:-1}" "bench $2 " "$1" | tail -1 | awk '{print $4}'; }
ratio() { awk "BEGIN {if (\"$1\" != \"nan\" && \"$2\" != \"nan\" && $2 > 0) printf \"%.2f\", $1/$2; else print \"nan\"}"; }
mib() { awk "BEGIN {printf \"%.1f\", $1/1024}"; }
ms_between() { [ -n "$1" ] && [ -n "$2" ] && awk "BEGIN {printf \"%.1f\", ($2 - $1)/1000}" || echo nan; }

# One unmeasured start first: the first program on a new display and bus pays for starting
# the accessibility bus and for GDK's visual probe, whichever program that is.
"$minibrowser" --exit-after-load "file://$page/index.html" >/dev/null 2>&1

for f in v_cmd v_list mb v_show v_idle v_hidle mb_idle breakdown hs_helpers hs_show r_cmd r_list r_first r_show smaps-detail; do
  : > "$tmp/$f"
done
for m in v_mem mb_mem v_hmem tray_mem hs_mem r_mem r_hmem r_hs; do for k in uss rss pss dirty; do : > "$tmp/${m}_$k"; done; done
# Memory columns: USS / PSS in MiB.
printf '%-4s %8s %8s %8s %13s %13s %13s %13s %13s %4s %8s %8s %7s %7s %7s\n' run "cmd-ms" "list-ms" "mb-ms" "shown u/p" "mb u/p" \
  "hidden u/p" "tray u/p" "--hidden u/p" "help" "1show-ms" "reshow" "idle%" "hidle%" "mb-idl%"
for r in $(seq "$runs"); do
  # The bare tray program, settled as long as Velmora's --hidden start below.
  "$bare_tray" >/dev/null 2>&1 &
  bp=$!
  sleep 10
  echo "run $r bare tray:" >> "$tmp/pss-detail"
  tmem="$(settled_mem_kb "$bp")"
  [ "$r" = 1 ] && { echo "bare tray, 10 s after start:"; smaps_top "$bp"; } >> "$tmp/smaps-detail"
  end_tree "$bp"

  # Start at login: the tray only; the page and its web process wait for the first show.
  fresh_home "h$r"
  hlog="$tmp/h$r.log"
  VELMORA_BENCH=1 VELMORA_PAGE_RELEASE_MS="$hidden_ms" VELMORA_UPDATE_ENDPOINT="http://127.0.0.1:9/latest.json" \
    "$velmora" --hidden 2>"$hlog" &
  hp=$!
  sleep 10
  echo "run $r velmora --hidden:" >> "$tmp/pss-detail"
  hsmem="$(settled_mem_kb "$hp")"
  hshelp="$(helper_count "$hp")"
  [ "$r" = 1 ] && { echo "velmora --hidden, 10 s after start:"; smaps_top "$hp"; } >> "$tmp/smaps-detail"
  xdotool key shift+super+p
  for _ in $(seq 600); do grep -q 'bench list-drawn' "$hlog" && break; sleep 0.05; done
  end_tree "$hp"
  hsshow="$(ms_between "$(mark "$hlog" page-rebuild)" "$(mark "$hlog" list-drawn)")"
  record_mem tray_mem "$tmem"; record_mem hs_mem "$hsmem"; echo "$hshelp" >> "$tmp/hs_helpers"
  [ "$hsshow" != nan ] && echo "$hsshow" >> "$tmp/hs_show"

  fresh_home "$r"
  log="$tmp/v$r.log"
  t0="$(now_us)"
  VELMORA_BENCH=1 VELMORA_PAGE_RELEASE_MS="$hidden_ms" VELMORA_UPDATE_ENDPOINT="http://127.0.0.1:9/latest.json" "$velmora" 2>"$log" &
  vp=$!
  for _ in $(seq 1200); do grep -q 'bench list-drawn' "$log" && break; sleep 0.05; done
  echo "run $r velmora shown:" >> "$tmp/pss-detail"
  vmem="$(settled_mem_kb "$vp")"
  sleep 10; vidle="$(idle_cpu_pct "$vp")"
  # Hidden: closed like the user does, then past the release delay.
  "$closer" "$(velmora_window)"
  for _ in $(seq $((hidden_ms / 100 + 600))); do grep -q 'bench page-released' "$log" && break; sleep 0.1; done
  for _ in $(seq 100); do has_web_process "$vp" || break; sleep 0.1; done
  # The program gives the engine's memory back 2 s after the release: the figure it keeps.
  sleep 4
  echo "run $r velmora hidden:" >> "$tmp/pss-detail"
  vhmem="$(settled_mem_kb "$vp")"
  [ "$r" = 1 ] && { echo "velmora hidden past the release delay, after being shown:"; smaps_top "$vp"; } >> "$tmp/smaps-detail"
  vhidle="$(idle_cpu_pct "$vp")"
  # Shown again by the shortcut: the page is built again and draws its list.
  xdotool key shift+super+p
  for _ in $(seq 600); do [ "$(grep -c 'bench list-drawn' "$log")" -ge 2 ] && break; sleep 0.05; done
  end_tree "$vp"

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
    for k in responseEnd domInteractive script render frame1 frame2 now; do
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
  mmem="$(settled_mem_kb "$mp")"
  sleep 10; midle="$(idle_cpu_pct "$mp")"
  end_tree "$mp"
  record_mem mb_mem "$mmem"; echo "$midle" >> "$tmp/mb_idle"
  # A start that never drew its list measured nothing of Velmora: left out, and said.
  if [ "$lms" != nan ]; then
    record_mem v_mem "$vmem"; record_mem v_hmem "$vhmem"; echo "$vidle" >> "$tmp/v_idle"; echo "$vhidle" >> "$tmp/v_hidle"
  else
    echo "run $r: Velmora's window start never drew its list ($(tail -1 "$log")); its figures are left out" >&2
    vmem="nan nan nan nan" vhmem="nan nan nan nan"
  fi
  # This run's own ratios, for their spread.
  for pair in "r_cmd $cms $mbms" "r_list $lms $mbms" "r_first $hsshow $mbms" "r_show $shms $mbms"; do
    read -r f a b <<< "$pair"
    echo "$(ratio "$a" "$b")" >> "$tmp/$f"
  done
  for triple in "r_mem|$vmem|$mmem" "r_hmem|$vhmem|$tmem" "r_hs|$hsmem|$tmem"; do
    IFS='|' read -r f a b <<< "$triple"
    read -r au ar ap ad <<< "$a"; read -r bu br bp2 bd <<< "$b"
    echo "$(ratio "$au" "$bu")" >> "$tmp/${f}_uss"; echo "$(ratio "$ar" "$br")" >> "$tmp/${f}_rss"
    echo "$(ratio "$ap" "$bp2")" >> "$tmp/${f}_pss"; echo "$(ratio "$ad" "$bd")" >> "$tmp/${f}_dirty"
  done
  up() { read -r u _ p _ <<< "$1"; [ "$u" = nan ] && echo "nan" || echo "$(mib "$u")/$(mib "$p")"; }
  printf '%-4s %8s %8s %8s %13s %13s %13s %13s %13s %4s %8s %8s %7s %7s %7s\n' "$r" "$cms" "$lms" "$mbms" \
    "$(up "$vmem")" "$(up "$mmem")" "$(up "$vhmem")" "$(up "$tmem")" "$(up "$hsmem")" "$hshelp" "$hsshow" "$shms" \
    "$vidle" "$vhidle" "$midle"
done

med() { median < "$tmp/$1"; }
# "min / median / max" of a file of values, scaled by $2 (1 for ms and %, 1024 for KiB -> MiB)
spread() {
  sort -n "$tmp/$1" | grep -v nan | awk -v k="${2:-1}" -v f="${3:-%.1f}" '{a[NR] = $1 / k}
    END {if (NR == 0) {print "nan"; exit}
         m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
         printf f " / " f " / " f, a[1], m, a[NR]}'
}
ratio_range() { sort -n "$tmp/$1" | grep -v nan | awk 'NR == 1 {lo = $1} {hi = $1} END {if (NR) printf "%.2f-%.2f", lo, hi; else print "nan"}'; }
row() { # row NAME VELMORA-FILE PEER-FILE RATIO-FILE SCALE UNIT GOAL
  local peer="" rat="" rr="" f="%.1f"
  [ "$6" = "%" ] && f="%.3f"
  [ -z "$6" ] && f="%.0f"
  [ -n "$3" ] && peer="$(spread "$3" "$5" "$f")"
  [ -n "$3" ] && rat="$(ratio "$(med "$2")" "$(med "$3")")"
  [ -n "$4" ] && rr="$(ratio_range "$4")"
  printf '%-40s %-24s %-24s %5s %-10s %s\n' "$1" "$(spread "$2" "$5" "$f") $6" "${peer:+$peer $6}" "$rat" "$rr" "$7"
}
mem_rows() { # mem_rows NAME VELMORA PEER RATIOS GOAL-KIND GOAL: USS, its written part, RSS and PSS
  for k in uss dirty rss pss; do
    local goal="-" label
    [ "$k" = "$5" ] && goal="$6"
    label="$(echo "$k" | tr a-z A-Z)"
    [ "$k" = dirty ] && label="USS written"
    row "$1, $label" "$2_$k" "${3:+$3_$k}" "${4:+$4_$k}" 1024 MiB "$goal"
  done
}
echo
echo "$runs runs (hidden for $((hidden_ms / 1000)) s, idle measured over $idle_s s); min / median / max,"
echo "ratio of the medians and the range of the runs' own ratios:"
printf '%-40s %-24s %-24s %5s %-10s %s\n' row Velmora peer ratio "per run" goal
echo "against MiniBrowser (cold start, PSS shown, idle on its page):"
row "exec -> first command" v_cmd mb r_cmd 1 ms "<= 0.6"
row "exec -> list drawn" v_list mb r_list 1 ms "<= 0.8 in every run"
row "first show after --hidden -> list drawn" hs_show mb r_first 1 ms "<= 1.0"
row "shown again -> list drawn" v_show mb r_show 1 ms "<= 1.0"
mem_rows "memory, window shown" v_mem mb_mem r_mem pss "<= 1.0"
row "idle CPU, shown (one core)" v_idle mb_idle "" 1 % "<= 0.5 x MiniBrowser's"
row "idle CPU, hidden (one core)" v_hidle "" "" 1 % "0.00 %"
echo "against the bare tray program (GTK + indicator, bench/bare_tray.c):"
mem_rows "bare tray program" tray_mem "" "" uss "(the floor)"
mem_rows "--hidden start (10 s)" hs_mem tray_mem r_hs uss "<= 1.15"
row "helper processes, --hidden start" hs_helpers "" "" 1 "" "0 (no web engine)"
mem_rows "hidden past the release delay" v_hmem tray_mem r_hmem uss "<= 1.15"
echo
echo "Start-up, median ms from exec (program marks; page: marks of the page's own clock):"
for name in $(awk '!seen[$1]++ {print $1}' "$tmp/breakdown"); do
  printf '  %-22s %8s\n' "$name" "$(awk -v n="$name" '$1 == n && $2 != "nan" {print $2}' "$tmp/breakdown" | median)"
done
if [ -x "$stop_bench" ]; then
  echo
  echo "stop (goal: <= 15 ms beyond signalling by hand):"
  "$stop_bench"
fi
echo
echo "Largest mappings by PSS (run 1; the program's own process):"
cat "$tmp/smaps-detail"
echo
echo "Memory by process (KiB):"
cat "$tmp/pss-detail"
