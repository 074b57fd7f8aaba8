#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine with apt-get, checks the installed files,
# starts the installed program under Xvfb and looks for its window, then removes the package and
# checks that nothing is left. Needs root (or sudo); a tabloom package installed before is removed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_get() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -q "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' tabloom 2>/dev/null | grep -q "install ok installed"; }

build=build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTABLOOM_TESTS=OFF
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/tabloom_*.deb
(cd "$build" && cpack -G DEB)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$PWD/$build/tabloom_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"

echo "== $(basename "$deb")"
echo "Size: $(stat -c %s "$deb") bytes; installed size: $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

if installed; then
    echo "Removing the tabloom package installed before"
    apt_get remove -y tabloom
fi
# Whatever fails below, the package does not stay on the machine.
trap 'if installed; then apt_get remove -y tabloom >/dev/null || true; fi' EXIT

apt_get install -y "$deb"
installed || fail "the package did not install"

echo "== Installed files"
share=/usr/share
files=(/usr/bin/tabloom "$share/applications/tabloom.desktop" "$share/tabloom/test.tbl" "$share/tabloom/test_inv.tbl")
sizes=(16 32 48 64 128 256)
for size in "${sizes[@]}"; do
    files+=("$share/icons/hicolor/${size}x${size}/apps/tabloom.png")
done
for f in "${files[@]}"; do
    [ -f "$f" ] || fail "missing $f"
    dpkg -S "$f" >/dev/null || fail "$f does not belong to the package"
    echo "  $f"
done
[ -x /usr/bin/tabloom ] || fail "/usr/bin/tabloom is not executable"
for size in "${sizes[@]}"; do
    got=$(identify -format '%wx%h' "$share/icons/hicolor/${size}x${size}/apps/tabloom.png")
    [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
cmp samples/test.tbl "$share/tabloom/test.tbl" || fail "test.tbl differs from the sample"
cmp samples/test_inv.tbl "$share/tabloom/test_inv.tbl" || fail "test_inv.tbl differs from the sample"
desktop-file-validate "$share/applications/tabloom.desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=tabloom' "$share/applications/tabloom.desktop" || fail "the desktop entry does not start tabloom"
grep -qx 'Icon=tabloom' "$share/applications/tabloom.desktop" || fail "the desktop entry names another icon"

echo "== Starting the installed program under Xvfb"
# Started from an empty folder, as from a desktop menu: it must need nothing from the source tree.
# Once as /usr/bin/tabloom, once through its desktop entry the way a desktop's menu starts it.
rundir=$(mktemp -d)
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -u
    cd "$1"
    # Waits for a shown window titled Tabloom that belongs to the installed program; prints its id.
    find_window() {
        local window pid
        for _ in $(seq 1 120); do
            for window in $(xdotool search --onlyvisible --name "^Tabloom\$" 2>/dev/null); do
                pid=$(xdotool getwindowpid "$window" 2>/dev/null) || continue
                if [ "$(readlink "/proc/$pid/exe")" = /usr/bin/tabloom ]; then
                    echo "$window"
                    return 0
                fi
            done
            sleep 0.25
        done
        return 1
    }
    check_running() {
        local how=$1 window pid
        if ! window=$(find_window); then
            echo "FAIL ($how): no window titled Tabloom within 30 s" >&2
            return 1
        fi
        pid=$(xdotool getwindowpid "$window")
        echo "  $how: window \"$(xdotool getwindowname "$window")\"," \
             "$(xwininfo -id "$window" | sed -n "s/^ *-geometry //p"), process $pid"
        sleep 3
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "FAIL ($how): the program ended by itself" >&2
            return 1
        fi
        echo "  still running after 3 s; stopping it"
        kill "$pid"
        for _ in $(seq 1 40); do
            kill -0 "$pid" 2>/dev/null || return 0
            sleep 0.25
        done
        echo "FAIL ($how): the program did not end when asked" >&2
        return 1
    }

    /usr/bin/tabloom &
    check_running "/usr/bin/tabloom" || exit 1
    wait
    gtk-launch tabloom || { echo "FAIL: gtk-launch cannot start the desktop entry" >&2; exit 1; }
    check_running "desktop entry" || exit 1
' run-installed "$rundir"
rmdir "$rundir"

echo "== Removing the package"
apt_get remove -y tabloom
installed && fail "the package is still installed"
for f in "${files[@]}" "$share/tabloom"; do
    [ ! -e "$f" ] || fail "$f is left after removal"
done
echo "  every installed file is gone"
trap - EXIT
echo "Package test passed: $(basename "$deb")"
