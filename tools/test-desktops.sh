#!/usr/bin/env bash
# The shell against real desktops' own components, each scenario on private buses:
#   tools/test-desktops.sh [BUILD-DIR]     (default: build)
# KDE Plasma 5 on Wayland (KWin, its portal, Waybar as tray), GNOME Shell 43 on Wayland
# (headless, with the AppIndicator extension), and an X11 session (KDE's shortcut service
# and portal, Debian's tray watcher and host, a refusing portal, start at login).
# tools/install-deps.sh installs the components.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${VELMORA_BUILD_DIR:-$here/build}}"
start=$SECONDS
failed=()
for scenario in kde gnome x11; do
  args=("$build/velmora")
  [ "$scenario" = x11 ] && args+=("$build/velmoractl" "$build/tests/shell/velmora_x_close_window")
  begun=$SECONDS
  echo "[velmora] real desktop: $scenario"
  bash "$here/tests/desktop/${scenario}_test.sh" "${args[@]}" || failed+=("$scenario")
  echo "[velmora] real desktop: $scenario took $((SECONDS - begun)) s"
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "[velmora] real-desktop scenarios failed: ${failed[*]}"
  exit 1
fi
echo "[velmora] real-desktop scenarios passed in $((SECONDS - start)) s"
