#!/usr/bin/env bash
# Installs everything Tessarin needs to build, run and test on Debian 12.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  libqt6sql6-sqlite libqt6svg6 qt6-qpa-plugins qt6-image-formats-plugins
  libwebp-dev libgl-dev libxkbcommon-dev libpcre2-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxcb-xfixes0-dev libxcb-shm0-dev
  libxcb-shape0-dev libxcb-composite0-dev libxcb-randr0-dev libxcb-keysyms1-dev libxcb-image0-dev
  libxcb-xinerama0-dev
  xvfb xauth openbox trayer xdotool x11-utils x11-apps x11-xserver-utils fonts-dejavu-core fonts-noto-mono
  xfce4-settings dbus-daemon
  fonts-noto-color-emoji
  dpkg-dev file desktop-file-utils appstream
  lintian devscripts man-db locales
)
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# JavaScript packages pinned in package-lock.json (the syntax highlighter).
if [ -f package-lock.json ]; then
  if [ ! -f node_modules/.package-lock.json ] || ! cmp -s package-lock.json node_modules/.tessarin-lock; then
    npm ci --no-audit --no-fund --ignore-scripts
    cp package-lock.json node_modules/.tessarin-lock
  fi
fi
