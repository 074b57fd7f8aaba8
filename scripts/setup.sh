#!/usr/bin/env bash
# Installs what building, running and testing Tabloom needs on Debian 12, if anything is missing.
set -euo pipefail

# wx3.2-i18n: the library's Russian texts, which the program loads and the Windows build ships.
packages=(cmake make g++ pkg-config libwxgtk3.2-dev googletest libgtest-dev
          xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core
          clang libclang-rt-14-dev desktop-file-utils dpkg-dev libgtk-3-bin
          libxtst-dev libgtk-3-dev wx3.2-i18n)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
