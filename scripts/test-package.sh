#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (no error, no warning), installs it on this machine
# with apt-get, checks the installed files (licence, changelog and manual page among them) and the
# AppStream metadata (appstreamcli validate), starts the installed program under Xvfb and looks for its
# window, then removes the package and checks that nothing is left. Needs root (or sudo); a tabloom
# package installed before is removed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_get() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -q "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' tabloom 2>/dev/null | grep -q "install ok installed"; }

# Debian's own checkers: lintian for the package, appstreamcli for its AppStream metadata.
checkers=(lintian appstream)
missing_checkers=()
for p in "${checkers[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing_checkers+=("$p")
done
if [ ${#missing_checkers[@]} -gt 0 ]; then
    echo "Installing: ${missing_checkers[*]}"
    apt_get update
    apt_get install -y --no-install-recommends "${missing_checkers[@]}"
fi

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
echo "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"

echo "== lintian"
# Every tag down to the informational ones is shown; errors and warnings fail the test.
lint_rc=0
lint=$(lintian --display-level '>=info' --fail-on error,warning "$deb" 2>&1) || lint_rc=$?
grep -v '^running with root privileges' <<<"$lint" || true
[ "$lint_rc" -eq 0 ] || fail "lintian finds errors or warnings in the package"
echo "  no errors, no warnings"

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
doc=$share/doc/tabloom
metainfo=$share/metainfo/io.github.tabloom.Tabloom.metainfo.xml
files=(/usr/bin/tabloom "$share/applications/tabloom.desktop" "$share/tabloom/test.tbl" "$share/tabloom/test_inv.tbl"
       "$doc/copyright" "$doc/changelog.gz" "$share/man/man1/tabloom.1.gz" "$metainfo")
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

echo "== Licence, changelog and AppStream metadata"
# The package's licence is the project's: the same copyright line and the same text, word for word.
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" \
    || fail "the copyright file is not in the machine-readable format"
grep -qx 'Copyright: [0-9]* Tabloom developers' "$doc/copyright" || fail "the copyright file names another holder"
grep -q 'Copyright (c) [0-9]* Tabloom developers' LICENSE || fail "LICENSE names another holder"
words() { tr -s ' \n.' '\n\n\n' | grep -v '^$'; }
diff <(sed -n '/^ Permission is hereby granted/,$p' "$doc/copyright" | words) \
     <(sed -n '/^Permission is hereby granted/,$p' LICENSE | words) >/dev/null \
    || fail "the licence text in the package differs from LICENSE"
echo "  copyright: MIT (Expat), Tabloom developers, the text of LICENSE"
changes=$(zcat "$doc/changelog.gz")
head -n1 <<<"$changes" | grep -q "^tabloom ($version) " || fail "the changelog does not start with version $version"
grep -q "^ -- $(dpkg-deb -f "$deb" Maintainer)  " <<<"$changes" || fail "the changelog names another maintainer"
echo "  changelog: $(head -n1 <<<"$changes")"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/tabloom.1.gz" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "the manual page has faults: $man_warnings"
echo "  manual page: $(zcat "$share/man/man1/tabloom.1.gz" | grep -A1 '^\.SH NAME' | tail -n1)"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli does not accept $metainfo"
grep -q '<launchable type="desktop-id">tabloom.desktop</launchable>' "$metainfo" \
    || fail "the AppStream metadata names another desktop entry"
for lang in "" ' xml:lang="ru"'; do
    grep -q "<summary$lang>" "$metainfo" || fail "no summary$lang in the AppStream metadata"
    grep -q "<p$lang>" "$metainfo" || fail "no description$lang in the AppStream metadata"
done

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
