#!/usr/bin/env bash
# The Windows program and its tests: configures build-win/ against the dependency cache and builds
# tabloom.exe (static, GUI subsystem) and the test programs, checks the program's resources (icon and
# manifest) and that it imports only system DLLs, runs every test program under Wine with the ANSI code
# page 1251 (each counts as passed only with GoogleTest's report of no failures and no errors), then
# starts the program itself and closes it as its close box would.
#
# Usage: xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/windows/build-and-test.sh
# Needs an X display (Xvfb as above: the window tests and the test discovery at build time start
# Windows programs), the packages of scripts/windows/packages.sh and the dependency cache of
# scripts/windows/dependencies.sh. The tests run on a copy of the Wine prefix the tests share (made
# on first use), so that another run at the same moment cannot take their input.
# Prints its steps on stderr, the build's and the test programs' output, and exits 1 when a test
# program fails ("Windows test programs: N passed, M failed under Wine" says how many).
set -euo pipefail
# shellcheck source=scripts/windows/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Test programs run under Wine: every .exe the project builds in tests/.
TEST_EXE_GLOB='tests/*.exe'

build_project() {
    configure_project
    log "building"
    cmake --build "$BUILD_DIR" -j "$JOBS"
}

# Bytes [offset, offset+count) of a file as lowercase hex.
hex_at() { od -An -v -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }

# The executable must carry the icon group IDI_ICON1 (one 256x256 32-bit
# PNG-compressed image) and manifest 1 whose Common Controls dependency names
# processorArchitecture="*" (an x86 one stops a 64-bit program from starting on
# Windows, and Wine does not show that) and which declares DPI awareness.
check_resources() {
    local exe=$BUILD_DIR/tabloom.exe tmp list
    [ -f "$exe" ] || exe=$(find "$BUILD_DIR" -name tabloom.exe -print -quit)
    if [ -z "$exe" ] || [ ! -f "$exe" ]; then die "tabloom.exe was not built"; fi
    log "checking the resources of $exe"
    tmp=$(mktemp -d)
    list=$(wrestool -l "$exe")
    grep -qE -- "--type=14 --name='?IDI_ICON1'? " <<<"$list" || { rm -rf "$tmp"; die "no icon group IDI_ICON1 in $exe"; }
    grep -qE -- "--type=24 --name='?1'? " <<<"$list" || { rm -rf "$tmp"; die "no manifest (type 24, id 1) in $exe"; }
    wrestool -x --type=14 --name=IDI_ICON1 -o "$tmp/icon.ico" "$exe"
    local count entry offset
    count=$(hex_at "$tmp/icon.ico" 4 2)
    entry=$(hex_at "$tmp/icon.ico" 6 16)
    offset=$((16#$(hex_at "$tmp/icon.ico" 21 1)$(hex_at "$tmp/icon.ico" 20 1)$(hex_at "$tmp/icon.ico" 19 1)$(hex_at "$tmp/icon.ico" 18 1)))
    [ "$count" = 0100 ] || { rm -rf "$tmp"; die "IDI_ICON1 holds more or fewer than one image"; }
    # width 0 and height 0 mean 256; bytes 6-7 of the entry are the bit count.
    if [ "${entry:0:4}" != 0000 ] || [ "${entry:12:4}" != 2000 ]; then
        rm -rf "$tmp"; die "IDI_ICON1 is not 256x256 at 32 bits per pixel (entry $entry)"
    fi
    [ "$(hex_at "$tmp/icon.ico" "$offset" 8)" = 89504e470d0a1a0a ] \
        || { rm -rf "$tmp"; die "the IDI_ICON1 image is not PNG-compressed"; }
    wrestool -x --raw --type=24 --name=1 "$exe" >"$tmp/manifest.xml"
    tr -s ' \t\r\n' ' ' <"$tmp/manifest.xml" >"$tmp/manifest.flat"
    grep -oE '<requestedExecutionLevel[^>]*>' "$tmp/manifest.flat" >"$tmp/level" || true
    if ! grep -q 'level="asInvoker"' "$tmp/level" || ! grep -q 'uiAccess="false"' "$tmp/level"; then
        rm -rf "$tmp"; die "manifest does not request asInvoker without UI access"
    fi
    grep -oE '<assemblyIdentity[^>]*Microsoft\.Windows\.Common-Controls[^>]*>' "$tmp/manifest.flat" \
        | grep -q 'processorArchitecture="\*"' \
        || { rm -rf "$tmp"; die 'manifest: the Common Controls dependency must name processorArchitecture="*"'; }
    # Sharp on high-DPI screens: per-monitor v2 awareness, system-aware where Windows does not know it.
    grep -qE '<dpiAware [^>]*>true</dpiAware>' "$tmp/manifest.flat" \
        || { rm -rf "$tmp"; die "manifest: no <dpiAware>true</dpiAware> (system-aware before Windows 10 1607)"; }
    grep -qE '<dpiAwareness [^>]*> *PerMonitorV2 *, *System *</dpiAwareness>' "$tmp/manifest.flat" \
        || { rm -rf "$tmp"; die "manifest: <dpiAwareness> must be PerMonitorV2 with System as its fallback"; }
    rm -rf "$tmp"
    log "resources ok: IDI_ICON1 (256x256, 32 bpp, PNG) and manifest 1 (per-monitor v2 DPI awareness)"
}

# Starts the real program, waits for its window, closes it as the user's close
# box would (WM_CLOSE) and expects it to end with exit code 0.
check_program_starts() {
    local exe=$BUILD_DIR/tabloom.exe pid rc=0 found=""
    log "starting tabloom.exe under Wine"
    (cd "$BUILD_DIR" && LC_ALL=$TEST_LOCALE exec wine "$exe" >/dev/null 2>&1 </dev/null) &
    pid=$!
    for _ in $(seq 1 120); do
        if found=$(xdotool search --name '^Tabloom$' 2>/dev/null | head -n1) && [ -n "$found" ]; then break; fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    if [ -z "$found" ]; then
        kill "$pid" 2>/dev/null || true
        die "tabloom.exe showed no window titled Tabloom"
    fi
    LC_ALL=$TEST_LOCALE wine taskkill /im tabloom.exe >/dev/null 2>&1 </dev/null || true
    for _ in $(seq 1 60); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        die "tabloom.exe did not end when its window was closed"
    fi
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || die "tabloom.exe ended with exit code $rc"
    log "tabloom.exe showed its window and ended cleanly when it was closed"
}

run_tests() {
    wine_env
    prepare_prefix
    # One wineserver serves every program of its prefix as one desktop, with
    # one keyboard, pointer and clipboard: a run beside another on the shared
    # prefix had its test input reach the other's windows, and theirs reach
    # its own (keys another run typed were converted after a cancelled save).
    # Each run gets a copy of the prefix, and so a wineserver, of its own.
    RUN_PREFIX_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tabloom-wine.XXXXXX")
    cp -a "$WINEPREFIX" "$RUN_PREFIX_DIR/prefix"
    export WINEPREFIX=$RUN_PREFIX_DIR/prefix
    # A wineserver that outlives each program saves seconds per start (test
    # discovery at build time has a 5 s timeout); it must not outlive us.
    # Its helper processes are started here with their output going nowhere:
    # started by a test program, they would hold its output pipe open.
    wineserver -p 2>/dev/null || log "a wineserver already runs for this prefix; using it"
    trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; rm -rf "$RUN_PREFIX_DIR"' EXIT
    wine cmd /c exit >/dev/null 2>&1 </dev/null || true
    build_project
    check_resources
    check_standalone "$BUILD_DIR/tabloom.exe"
    local exes=() exe passed=0 failed=0 failures=() rc report
    shopt -s nullglob
    # shellcheck disable=SC2206 # the glob is meant to expand here
    exes=("$BUILD_DIR"/$TEST_EXE_GLOB)
    shopt -u nullglob
    [ ${#exes[@]} -gt 0 ] || die "no test programs match $BUILD_DIR/$TEST_EXE_GLOB"
    for exe in "${exes[@]}"; do
        log "running $(basename "$exe") under Wine (code page 1251)"
        rc=0
        # A run that ended without GoogleTest's report (a test program killed, or a Wine that gave up on
        # it) must not count as passed whatever its exit code: the report is written only at the end.
        report="$(dirname "$exe")/$(basename "$exe" .exe)-results.xml"
        rm -f "$report"
        (cd "$(dirname "$exe")" &&
             GTEST_OUTPUT="xml:$(basename "$report")" LC_ALL=$TEST_LOCALE \
                 timeout --kill-after=15 "$TEST_TIMEOUT" wine "$exe") || rc=$?
        if [ "$rc" -eq 0 ] && ! head -n 3 "$report" 2>/dev/null | grep -q '<testsuites [^>]*failures="0"[^>]*errors="0"'; then
            log "$(basename "$exe") exited 0 without a whole report of passed tests ($report)"
            rc=99
        fi
        if [ "$rc" -eq 0 ]; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            failures+=("$(basename "$exe") (exit $rc)")
        fi
    done
    log "Windows test programs: $passed passed, $failed failed under Wine"
    if [ "$failed" -ne 0 ]; then
        log "failed: ${failures[*]}"
        return 1
    fi
    check_program_starts
}

need_display "$TEST_SCREEN"
find_dependencies
run_tests
