#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build, run and test Velmora.
# Idempotent: packages already present are skipped; runs apt as root or through sudo.
set -euo pipefail

APT_PACKAGES=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev zlib1g-dev libcurl4-openssl-dev libsodium-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libkeybinder-3.0-dev
  xvfb xauth xdotool dbus dbus-x11 libglib2.0-bin libx11-dev webkit2gtk-driver minisign imagemagick
  python3 procps strace
  appstream dpkg-dev file
  g++-mingw-w64-x86-64-posix wine64 nsis libgcrypt-mingw-w64-dev libz-mingw-w64-dev
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14 shellcheck ccache
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # The page in WebView2's engine family (tests/e2e/test_17_chromium.py).
  chromium chromium-driver openssl
  # Real desktops' components for tools/test-desktops.sh (about 120 MB to fetch): KDE
  # Plasma's compositor, portal and shortcut service, Waybar as a tray host, GNOME Shell and
  # its AppIndicator extension, an X11 tray watcher and host, and autostart runners.
  kwin-wayland qtwayland5 xdg-desktop-portal xdg-desktop-portal-kde waybar
  gnome-shell gnome-shell-extension-appindicator
  haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils dex systemd
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "[install-deps] installing: ${missing[*]}" >&2
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The page's tools (Vite) need Node.js ^20.19 or >=22.12. Debian's own nodejs and npm are
# installed when there is none; a system Node.js that is too old stops here, by name,
# rather than deep inside the page's build.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "[install-deps] installing Debian's nodejs and npm" >&2
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null || true
fi
node_ok() {
  node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit((a===20&&b>=19)||(a===22&&b>=12)||a>22?0:1)'
}
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "[install-deps] Node.js and npm are missing and could not be installed; install Node.js 20.19+ or 22.12+ with npm" >&2
  exit 1
fi
if ! node_ok; then
  echo "[install-deps] Node.js $(node --version) is too old for the page's tools; install Node.js 20.19+ or 22.12+ (for example from nodejs.org or NodeSource) and run this again" >&2
  exit 1
fi

# Front-end packages, only when the lock file changed since the last install.
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -f "$here/ui/package.json" ]; then
  stamp="$here/ui/node_modules/.velmora-install-stamp"
  want="$(sha256sum "$here/ui/package.json" "$here/ui/package-lock.json" 2>/dev/null | sha256sum | cut -d' ' -f1)"
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    echo "[install-deps] installing front-end packages" >&2
    (cd "$here/ui" && if [ -f package-lock.json ]; then npm ci --no-audit --no-fund --loglevel=error; else npm install --no-audit --no-fund --loglevel=error; fi)
    echo "$want" > "$stamp"
  fi
fi

# The real Claude Code and Codex CLIs at the versions that the real-CLI suite (tests/real-cli)
# pins, into that folder's node_modules (never the machine's global prefix), only when the
# lock file changed since the last install. Nothing here runs them: the suite runs them only
# inside a network namespace of their own.
realcli="$here/tests/real-cli"
if [ -f "$realcli/package-lock.json" ]; then
  stamp="$realcli/node_modules/.velmora-install-stamp"
  want="$(sha256sum "$realcli/package.json" "$realcli/package-lock.json" | sha256sum | cut -d' ' -f1)"
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    echo "[install-deps] installing the pinned Claude Code and Codex CLIs for the real-CLI suite" >&2
    (cd "$realcli" && npm ci --no-audit --no-fund --loglevel=error)
    echo "$want" > "$stamp"
  fi
fi

# The WebView2 SDK for the Windows shell, from NuGet through dotnet, into the Windows build's
# cache folder (never into the repository). Without dotnet the Windows build leaves the shell
# out and says so.
# VELMORA_SKIP_WINDOWS=1 (tools/run.sh, a Linux run) fetches nothing for Windows.
wv2_cache="${VELMORA_WINDOWS_BUILD_DIR:-$here/build-win}/webview2-sdk"
wv2_version="$(sed -n 's/.*Include="Microsoft.Web.WebView2" Version="\([^"]*\)".*/\1/p' "$here/cmake/webview2-sdk.csproj")"
if [ "${VELMORA_SKIP_WINDOWS:-0}" = 1 ]; then
  :
elif ! command -v dotnet >/dev/null 2>&1; then
  echo "[install-deps] dotnet is missing: the Windows shell (velmora.exe) will not be built, only velmoractl.exe" >&2
elif [ ! -f "$wv2_cache/packages/microsoft.web.webview2/$wv2_version/build/native/include/WebView2.h" ]; then
  echo "[install-deps] fetching the WebView2 SDK $wv2_version" >&2
  mkdir -p "$wv2_cache"
  cp "$here/cmake/webview2-sdk.csproj" "$wv2_cache/"
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet restore "$wv2_cache/webview2-sdk.csproj" \
    --packages "$wv2_cache/packages" --verbosity quiet >&2
fi

# PowerShell 7, the .NET tool from NuGet, into the build's own folder (never on PATH): the
# test of `velmoractl env --shell powershell` runs the lines through it. Without dotnet
# that test checks the quoting as text only.
pwsh_dir="$here/build-pwsh"
if ! command -v dotnet >/dev/null 2>&1; then
  echo "[install-deps] dotnet is missing: PowerShell is not installed, the PowerShell quoting is tested as text only" >&2
elif [ ! -x "$pwsh_dir/pwsh" ]; then
  echo "[install-deps] installing PowerShell 7.6.9 into $pwsh_dir" >&2
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet tool install --tool-path "$pwsh_dir" PowerShell --version 7.6.9 >&2
fi
