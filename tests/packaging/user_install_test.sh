#!/usr/bin/env bash
# tools/install-user.sh into a temporary HOME that already holds the user's own things, then
# tools/uninstall-user.sh: the programs run from ~/.local/bin, the menu entry names them by
# path, and the uninstaller leaves the home exactly as it was before.
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")/../.." && pwd)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
export HOME="$root/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
fail() { echo "FAIL: $*" >&2; exit 1; }
snapshot() { (cd "$HOME" && find . -printf '%p %y %m %s\n' | sort); }

# What the user already had: a program of their own, a profile's launcher in Velmora's
# launcher folder (applications/velmora/), their settings.
mkdir -p "$HOME/.local/bin" "$HOME/.local/share/applications/velmora" "$HOME/.config/Velmora"
echo 'echo mine' > "$HOME/.local/bin/mytool"
chmod 0755 "$HOME/.local/bin/mytool"
printf '[Desktop Entry]\nName=Work\n' > "$HOME/.local/share/applications/velmora/claude-Work.desktop"
echo '{}' > "$HOME/.config/Velmora/preferences.json"
# A per-profile command of another installation (its own velmoractl): not this one's to remove.
printf "#!/bin/sh\n# Velmora profile command: Velmora rewrites and removes this file.\nexec '/opt/other/velmoractl' run 'x' -- \"\$@\"\n" \
  > "$HOME/.local/bin/claude-other"
chmod 0755 "$HOME/.local/bin/claude-other"
before="$(snapshot)"

# This build has the updater's test hooks: installing it for use is refused, and nothing is written.
if grep -q '^VELMORA_TEST_HOOKS:BOOL=ON$' "$build/CMakeCache.txt"; then
  if VELMORA_BUILD_DIR="$build" bash "$here/tools/install-user.sh" > "$root/refused.txt" 2>&1; then
    fail "install-user.sh installed a build with VELMORA_TEST_HOOKS=ON"
  fi
  grep -q "VELMORA_TEST_HOOKS=ON" "$root/refused.txt" || fail "the refusal does not say why: $(cat "$root/refused.txt")"
  [ "$before" = "$(snapshot)" ] || fail "a refused install changed the home"
fi
export VELMORA_INSTALL_ALLOW_TEST_BUILD=1

VELMORA_BUILD_DIR="$build" bash "$here/tools/install-user.sh" >/dev/null
bin="$HOME/.local/bin"
share="$HOME/.local/share"
for f in "$bin/velmora" "$bin/velmoractl"; do
  [ -f "$f" ] && [ ! -L "$f" ] && [ -x "$f" ] || fail "$f is not an executable file of its own"
done
# The updater replaces the program in place: the file and its folder are the user's.
[ -w "$bin/velmora" ] && [ -w "$bin" ] || fail "the updater could not replace $bin/velmora"
cmp -s "$bin/velmora" "$build/velmora" || fail "$bin/velmora is not the built program"
[ "$("$bin/velmora" --version)" = "velmora $("$build/velmora" --version | cut -d' ' -f2)" ] || fail "velmora --version"
# (in a home of its own: running it makes Velmora's data folders, which are not the install's)
mkdir -p "$root/other-home"
HOME="$root/other-home" "$bin/velmoractl" list_supported_apps | grep -q '"claude"' || fail "velmoractl list_supported_apps"
entry="$share/applications/velmora.desktop"
grep -qx "Exec=\"$bin/velmora\"" "$entry" || fail "the menu entry does not start $bin/velmora: $(grep Exec "$entry")"
grep -qx "Icon=velmora" "$entry" || fail "the menu entry has no icon"
for size in 32x32 128x128 256x256; do
  [ -f "$share/icons/hicolor/$size/apps/velmora.png" ] || fail "no $size icon"
done
# Installing again over an installed copy works the same (an update of the install).
VELMORA_BUILD_DIR="$build" bash "$here/tools/install-user.sh" >/dev/null
# The installed velmoractl writes per-profile commands that run it (settings kept outside
# the home here, so that only the commands show in it).
config="$root/config"
XDG_CONFIG_HOME="$config" "$bin/velmoractl" create_profile '{"args":{"appKind":"claude-cli","name":"Work","color":"blue"}}' >/dev/null
XDG_CONFIG_HOME="$config" "$bin/velmoractl" update_preferences '{"preferences":{"profileCommandsEnabled":true}}' >/dev/null
grep -qF "exec '$bin/velmoractl' run " "$bin/claude-work" || fail "no per-profile command runs $bin/velmoractl"

bash "$here/tools/uninstall-user.sh" >/dev/null
after="$(snapshot)"
if [ "$before" != "$after" ]; then
  diff <(echo "$before") <(echo "$after") >&2 || true
  fail "uninstall-user.sh did not leave the home as it was"
fi

# An entry of the user's own under the same name is not the uninstaller's to remove.
printf '[Desktop Entry]\nName=My Velmora\nExec=velmora\n' > "$share/applications/velmora.desktop"
bash "$here/tools/uninstall-user.sh" >/dev/null
[ -f "$share/applications/velmora.desktop" ] || fail "the user's own velmora.desktop was removed"
echo "user install and uninstall: ok"
