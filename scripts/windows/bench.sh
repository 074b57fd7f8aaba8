#!/usr/bin/env bash
# The large-text benchmark on the Windows build: builds build-win/tabloom_bench.exe against the
# dependency cache and runs it under Wine with the ANSI code page 1251, in the tests' Wine prefix but on
# a Wine desktop of its own.
#
# Usage: xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/windows/bench.sh [PART...]
#   the parts are the benchmark's own (see BENCH_PARTS_KNOWN in lib.sh); all of them when none is named
# Needs an X display (Xvfb as above), the packages of scripts/windows/packages.sh and the dependency
# cache of scripts/windows/dependencies.sh. Prints the benchmark's lines on stdout, as
# scripts/bench.sh prints them on Linux, and its steps and the build's output on stderr and stdout.
set -euo pipefail
# shellcheck source=scripts/windows/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The arguments are the benchmark's parts.
run_bench() {
    wine_env
    # The server is shared with any other run in this prefix (the tests of
    # another work tree): one that stops it ends this run too.
    local server shared=0 socket
    # Wine keeps a running server's socket in a folder named after the
    # prefix's device and inode (Debian's Wine under /tmp/wine-XXXXXX/).
    server=server-$(stat -c %D "$WINEPREFIX")-$(printf '%x' "$(stat -c %i "$WINEPREFIX")")
    for socket in /tmp/wine-*/"$server"/socket /tmp/.wine-"$(id -u)"/"$server"/socket; do
        [ -S "$socket" ] && shared=1
    done
    if [ "$shared" = 1 ]; then
        log "warning: a wineserver already runs for $WINEPREFIX; the run that started it may stop this one"
    fi
    prepare_prefix
    # The benchmark runs on a Wine desktop of its own (a 1280x1024 window
    # filling the X screen): the foreground window, the pointer and the keys
    # belong to a desktop, and on the prefix's default one the tests of another
    # work tree, run at the same time, took the foreground and moved the
    # pointer while the cycle part sent its keys, which then went astray.
    if ! grep -q '^"Desktop"="tabloom-bench"' "$WINEPREFIX/user.reg" 2>/dev/null; then
        wine reg add 'HKCU\Software\Wine\AppDefaults\tabloom_bench.exe\Explorer' /v Desktop /d tabloom-bench /f \
            >/dev/null 2>&1 </dev/null
        wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v tabloom-bench /d 1280x1024 /f >/dev/null 2>&1 </dev/null
    fi
    log "running tabloom_bench.exe ${*:-(every part)} under Wine (code page 1251)"
    # Wine's C runtime writes CR LF; the lines are Linux's without the CR, each as soon as it comes.
    (cd "$BUILD_DIR" && LC_ALL=$TEST_LOCALE wine ./tabloom_bench.exe "$@" </dev/null) | sed -u 's/\r$//'
    # A server of our own ends a few seconds after the benchmark, before the X
    # server goes; another run's lives on with that run, and only the desktop's
    # own process (explorer.exe), which ends a moment after the benchmark, is
    # waited for.
    if [ "$shared" = 0 ]; then
        timeout 30 wineserver -w || true
    else
        local pid left
        for _ in $(seq 20); do
            left=0
            for pid in $(pgrep -f 'explorer\.exe /desktop'); do
                tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "DISPLAY=$DISPLAY" && left=1
            done
            [ "$left" = 0 ] && break
            sleep 0.5
        done
    fi
}

check_bench_parts "$@"
need_display "$TEST_SCREEN"
find_dependencies
configure_project
log "building tabloom_bench.exe"
cmake --build "$BUILD_DIR" -j "$JOBS" --target tabloom_bench
run_bench "$@"
