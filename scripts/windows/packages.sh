#!/usr/bin/env bash
# The host's part of the Windows build: installs the Debian packages the other jobs use (the mingw-w64
# cross compiler, Wine, Xvfb, NSIS, the resource and image tools, dpkg-dev for the source packages, wx's
# Russian catalogue) where they are missing, and generates the ru_RU.UTF-8 locale the tests run in.
#
# Usage: scripts/windows/packages.sh
# Needs apt (and sudo when not root). Prints what it installs or generates on stderr, and apt's output;
# nothing when all is there.
set -euo pipefail
# shellcheck source=scripts/windows/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

APT_PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev wine wine64 xvfb xauth icoutils dpkg-dev
    cmake make locales xz-utils bzip2 xdotool unzip
    nsis x11-utils imagemagick binutils wx3.2-i18n
)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi

package_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

ensure_packages() {
    local missing=() p
    for p in "${APT_PACKAGES[@]}"; do
        package_installed "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    log "installing: ${missing[*]}"
    "${SUDO[@]}" apt-get update -q
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

has_ru_locale() {
    locale -a 2>/dev/null | grep -qiE '^ru_RU\.utf-?8$'
}

ensure_locale() {
    has_ru_locale && return 0
    log "generating the ru_RU.UTF-8 locale"
    if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
        # locale-gen rebuilds the archive from locale.gen, so the entry has to
        # live there or a later locale-gen run would drop it again.
        if grep -qE '^#? *ru_RU\.UTF-8 UTF-8' /etc/locale.gen; then
            "${SUDO[@]}" sed -i -E 's/^# *(ru_RU\.UTF-8 UTF-8)/\1/' /etc/locale.gen
        else
            echo 'ru_RU.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
        fi
        "${SUDO[@]}" locale-gen
    else
        "${SUDO[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
    fi
    has_ru_locale || die "ru_RU.UTF-8 locale could not be generated"
}

ensure_packages
ensure_locale
