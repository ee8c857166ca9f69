#!/usr/bin/env bash
# Builds a Velmora release and what the update server publishes for it:
#
#   tools/release.sh VERSION KEY
#
# VERSION is the project's version (CMakeLists.txt); KEY is the minisign secret key whose
# public half is built into the programs (docs/updater.md). Writes into dist/VERSION/:
#   velmora-VERSION-linux-<arch>   the program, the update package itself
#   velmora-VERSION-linux-<arch>.minisig
#   latest.json                    the release record with this platform's entry
#   velmora_VERSION_<arch>.deb     the Debian package
#   velmora-VERSION-windows-x86_64.exe   the Windows program, its update package
#   velmora-VERSION-windows-x86_64.exe.minisig
#   velmora-VERSION-setup.exe      the Windows installer (NSIS)
#   latest.json                    the release record with both platforms' entries
# Each signature's trusted comment is "velmora VERSION <target>", which the updater checks;
# the target is read from the program file (ELF or PE: a cross-built program keeps its
# own). minisign asks for the key's password when it has one.
#
# Settings (environment):
#   VELMORA_RELEASE_URL    address the files are published under (default
#                          https://updates.velmora.app/); the record's "url" is this + file
#   VELMORA_RELEASE_NOTES  the release notes text (default: none)
#   VELMORA_RELEASE_OUT    output folder (default dist/VERSION)
#   VELMORA_RELEASE_BUILD_DIR  take the program from this build instead of building one
#                          (tests); a build with the updater's test hooks is refused unless
#                          VELMORA_RELEASE_ALLOW_TEST_BUILD=1.
#   VELMORA_RELEASE_WINDOWS_BUILD_DIR  the same for velmora.exe and the installer (a build
#                          made with the mingw-w64 toolchain). Without it the Windows program
#                          is built into build-win-release, unless VELMORA_RELEASE_BUILD_DIR
#                          is set (then only what was given is published).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
die() { echo "release: $*" >&2; exit 1; }

# The platform key from the program file itself (an ELF's class and machine, a PE's
# machine), not from the machine signing it: a cross-built program signed under this
# machine's key would be installed by updaters that cannot run it.
program_target() {
  python3 - "$1" <<'PY'
import sys
with open(sys.argv[1], "rb") as f:
    head = f.read(4096)
if head[:2] == b"MZ" and len(head) >= 0x40:
    pe = int.from_bytes(head[0x3C:0x40], "little")
    if head[pe:pe + 4] != b"PE\0\0":
        sys.exit("an MZ file without a PE header")
    machine = int.from_bytes(head[pe + 4:pe + 6], "little")
    arch = {0x8664: "x86_64", 0xAA64: "aarch64", 0x14C: "i686"}.get(machine)
    if arch is None:
        sys.exit("a Windows program for machine 0x%x, which has no update platform key" % machine)
    print("windows-" + arch)
    sys.exit(0)
if len(head) < 20 or head[:4] != b"\x7fELF" or head[5] != 1:
    sys.exit("not a little-endian ELF program")
machines = {(2, 62): "x86_64", (2, 183): "aarch64", (1, 3): "i686", (1, 40): "armv7", (2, 243): "riscv64"}
arch = machines.get((head[4], int.from_bytes(head[18:20], "little")))
if arch is None:
    sys.exit("an ELF program for machine %d (class %d), which has no update platform key" % (int.from_bytes(head[18:20], "little"), head[4]))
print("linux-" + arch)
PY
}

# A test build lets the environment choose the update key; it must never be published.
refuse_test_build() {
  if grep -q '^VELMORA_TEST_HOOKS:BOOL=ON$' "$1/CMakeCache.txt" 2>/dev/null && [ "${VELMORA_RELEASE_ALLOW_TEST_BUILD:-}" != 1 ]; then
    die "$1 was configured with VELMORA_TEST_HOOKS=ON; a release is built without them"
  fi
}

# Signs FILE for TARGET; prints nothing, dies on failure.
sign_package() {
  rm -f "$1.minisig"
  minisign -S -s "$key" -m "$1" -x "$1.minisig" -t "velmora $version $2" >/dev/null || die "minisign could not sign $1"
}

[ "$#" -eq 2 ] || die "usage: tools/release.sh VERSION KEY"
version="${1#v}"
key="$2"
[[ "$version" =~ ^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(-[0-9A-Za-z.-]+)?$ ]] ||
  die "\"$1\" is not a version such as 1.2.0"
[ -f "$key" ] || die "no secret key at $key"
command -v minisign >/dev/null || die "minisign is missing (apt-get install minisign)"

base_url="${VELMORA_RELEASE_URL:-https://updates.velmora.app/}"
base_url="${base_url%/}/"
out="${VELMORA_RELEASE_OUT:-$here/dist/$version}"

build="${VELMORA_RELEASE_BUILD_DIR:-}"
if [ -z "$build" ]; then
  build="$here/build-release"
  # A release without the page would show only the placeholder.
  [ -f "$here/ui/package.json" ] || die "ui/package.json is missing"
  (cd "$here/ui" && npm run --silent build)
  [ -f "$here/ui/dist/index.html" ] || die "the page was not built (ui/dist/index.html)"
  (cd "$here" && cmake --preset release -B "$build" >/dev/null)
  cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target velmora velmoractl
  make_deb=1
else
  make_deb=0
fi
program="$build/velmora"
[ -x "$program" ] || die "no program at $program"
refuse_test_build "$build"
target="$(program_target "$program")" || die "$program: cannot tell the platform it is built for"
case "$(uname -m)" in
  x86_64 | amd64) here_target="linux-x86_64" ;;
  aarch64 | arm64) here_target="linux-aarch64" ;;
  *) here_target="linux-$(uname -m)" ;;
esac
# The program must be the version it is published as, or it would be offered itself again.
# One built for another machine cannot be asked here; its build says what it was configured as.
if [ "$target" = "$here_target" ]; then
  built="$("$program" --version)"
else
  built="velmora $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null)"
fi
[ "$built" = "velmora $version" ] || die "the program says \"$built\", not \"velmora $version\"; set the version in CMakeLists.txt and ui/package.json"

mkdir -p "$out"
package="velmora-$version-$target"
cp "$program" "$out/$package.tmp"
strip --strip-unneeded "$out/$package.tmp" 2>/dev/null || true
chmod 0755 "$out/$package.tmp"
mv -f "$out/$package.tmp" "$out/$package"
rm -f "$out/latest.json"
sign_package "$out/$package" "$target"
# "target package" per published platform, for the record.
published=("$target" "$package")

# ---- Windows: velmora.exe and its installer, cross-built with mingw-w64 ----------------------
win_build="${VELMORA_RELEASE_WINDOWS_BUILD_DIR:-}"
if [ -z "$win_build" ] && [ -z "${VELMORA_RELEASE_BUILD_DIR:-}" ]; then
  win_build="$here/build-win-release"
  sdk_args=()
  # The WebView2 SDK that tools/install-deps.sh restored for the development build.
  sdk="$(ls -d "$here"/build-win/webview2-sdk/packages/microsoft.web.webview2/*/ 2>/dev/null | tail -1)"
  [ -n "$sdk" ] && [ ! -d "$win_build/webview2-sdk" ] && sdk_args=(-DVELMORA_WEBVIEW2_SDK="${sdk%/}")
  (cd "$here" && cmake --preset windows-release -B "$win_build" "${sdk_args[@]}" >/dev/null)
  cmake --build "$win_build" -j"$(nproc 2>/dev/null || echo 2)" --target velmora velmoractl velmora_installer
fi
if [ -n "$win_build" ]; then
  exe="$win_build/velmora.exe"
  [ -f "$exe" ] || die "no Windows program at $exe (is the WebView2 SDK restored? tools/install-deps.sh)"
  refuse_test_build "$win_build"
  win_target="$(program_target "$exe")" || die "$exe: cannot tell the platform it is built for"
  case "$win_target" in windows-*) ;; *) die "$exe is a program for $win_target, not for Windows" ;; esac
  win_built="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win_build/CMakeCache.txt" 2>/dev/null)"
  [ "$win_built" = "$version" ] || die "$win_build was configured as version \"$win_built\", not \"$version\""
  installer="$win_build/velmora-$version-setup.exe"
  [ -f "$installer" ] || die "no installer at $installer (Debian's nsis builds it)"
  win_package="velmora-$version-$win_target.exe"
  cp "$exe" "$out/$win_package.tmp"
  x86_64-w64-mingw32-strip --strip-unneeded "$out/$win_package.tmp" 2>/dev/null || true
  mv -f "$out/$win_package.tmp" "$out/$win_package"
  sign_package "$out/$win_package" "$win_target"
  cp "$installer" "$out/velmora-$version-setup.exe.tmp"
  mv -f "$out/velmora-$version-setup.exe.tmp" "$out/velmora-$version-setup.exe"
  published+=("$win_target" "$win_package")
fi

VERSION="$version" BASE_URL="$base_url" DIR="$out" NOTES="${VELMORA_RELEASE_NOTES:-}" OUT="$out/latest.json" \
  python3 - "${published[@]}" <<'PY'
import base64, datetime, json, os, sys
platforms = {}
pairs = sys.argv[1:]
for target, package in zip(pairs[0::2], pairs[1::2]):
    with open(os.path.join(os.environ["DIR"], package + ".minisig"), "rb") as f:
        signature = base64.b64encode(f.read()).decode()
    platforms[target] = {"url": os.environ["BASE_URL"] + package, "signature": signature}
record = {
    "version": os.environ["VERSION"],
    "notes": os.environ["NOTES"],
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": platforms,
}
with open(os.environ["OUT"] + ".tmp", "w") as f:
    json.dump(record, f, indent=2)
    f.write("\n")
os.replace(os.environ["OUT"] + ".tmp", os.environ["OUT"])
PY

if [ "$make_deb" = 1 ]; then
  (cd "$build" && cpack -G DEB >/dev/null)
  cp "$build"/velmora_"$version"_*.deb "$out/"
fi
targets=(); for ((i = 0; i < ${#published[@]}; i += 2)); do targets+=("${published[i]}"); done
echo "[release] velmora $version for ${targets[*]} in $out:"
ls -1 "$out"
