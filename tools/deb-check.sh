#!/usr/bin/env bash
# Builds the Debian package from a build folder, installs it with apt-get as a user would,
# checks that both programs run from /usr/bin, and removes it again, leaving the machine's
# package list as it was. Needs root or password-less sudo; says so and skips otherwise.
#
#   tools/deb-check.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: tools/deb-check.sh BUILD_DIR}" && pwd)"
log="$build/deb-check.log"
: > "$log"
say() { echo "[deb-check] $*"; }
die() { echo "[deb-check] FAIL: $* (details in $log)" >&2; exit 1; }

version="$("$build/velmora" --version | cut -d' ' -f2)"
arch="$(dpkg --print-architecture)"
deb="$build/velmora_${version}_${arch}.deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB) >>"$log" 2>&1 || die "cpack -G DEB failed"
[ -f "$deb" ] || die "cpack made no $(basename "$deb")"

contents="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
for f in ./usr/bin/velmora ./usr/bin/velmoractl ./usr/share/applications/velmora.desktop \
         ./usr/share/metainfo/io.velmora.Velmora.metainfo.xml \
         ./usr/share/icons/hicolor/32x32/apps/velmora.png ./usr/share/icons/hicolor/128x128/apps/velmora.png \
         ./usr/share/icons/hicolor/256x256/apps/velmora.png; do
  grep -qx "$f" <<<"$contents" || die "$(basename "$deb") lacks $f"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libcurl4 libsodium23; do
  grep -q "$lib" <<<"$depends" || die "Depends does not name $lib: $depends"
done
say "$(basename "$deb"): $(du -h "$deb" | cut -f1), Depends from dpkg-shlibdeps"

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  say "SKIPPED installing $(basename "$deb"): needs root or password-less sudo"
  exit 0
fi
# One check at a time on this machine; apt waits for dpkg's lock as well.
exec 9>/tmp/velmora-deb-check.lock
flock 9
if dpkg-query -W -f='${db:Status-Abbrev}' velmora 2>/dev/null | grep -q '^ii'; then
  say "SKIPPED installing $(basename "$deb"): a velmora package is already installed here"
  exit 0
fi

# Every package dpkg knows in any state but "not installed" (config files left count too).
installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture} ${Version}\n' | grep -v '^un' | sort; }
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)
before="$(installed_packages)"

remove() {
  "${apt[@]}" remove velmora >>"$log" 2>&1 || true
  # Anything apt brought in for the package goes as well.
  local added
  added="$(comm -13 <(echo "$before" | awk '{print $2}' | sort) <(installed_packages | awk '{print $2}' | sort))"
  if [ -n "$added" ]; then
    # shellcheck disable=SC2086
    "${apt[@]}" purge $added >>"$log" 2>&1 || true
  fi
}
trap remove EXIT

"${apt[@]}" install "$deb" >>"$log" 2>&1 || die "apt-get install $(basename "$deb") failed"
[ "$(/usr/bin/velmora --version)" = "velmora $version" ] || die "velmora --version: $(/usr/bin/velmora --version)"
home="$(mktemp -d)"
HOME="$home" /usr/bin/velmoractl list_supported_apps | grep -q '"claude"' || die "velmoractl list_supported_apps"
rm -rf "$home"
say "installed; velmora --version and velmoractl list_supported_apps answer"

trap - EXIT
remove
[ ! -e /usr/bin/velmora ] && [ ! -e /usr/bin/velmoractl ] || die "the programs are still in /usr/bin after removal"
after="$(installed_packages)"
if [ "$before" != "$after" ]; then
  diff <(echo "$before") <(echo "$after") >&2 || true
  die "the installed packages differ from before"
fi
say "removed; the installed packages are as before"
