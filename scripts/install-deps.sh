#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# and only those that are missing, so a second call costs a moment.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  libpcre2-dev
  libsqlite3-dev libzip-dev
  epubcheck default-jre-headless
  libgtest-dev libbenchmark-dev
  fonts-arphic-uming
  xvfb xauth dbus-daemon dbus-bin desktop-file-utils systemd
  nginx-light curl
  clang libclang-rt-14-dev
  libcurl4-openssl-dev libcli11-dev nlohmann-json3-dev openssl
  zlib1g-dev
  libopencc-dev libopencc-data
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
