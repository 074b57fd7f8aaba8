# shellcheck shell=bash disable=SC2034 # variables the jobs that source this use
# The Windows build's shared library, sourced by scripts/build-windows and by each job script beside
# this file: where things are and what the environment may change, the log, the Wine prefix the tests
# and the benchmark share, the project's configuration against the dependency cache, and the check that
# a program runs with no DLL beside it. Sourcing it only sets variables and defines functions.
#
# Environment: TABLOOM_WIN_CACHE (cache folder, default ${XDG_CACHE_HOME:-$HOME/.cache}/tabloom-win),
# TABLOOM_WIN_BUILD_DIR (default build-win/ in the repository), TABLOOM_WIN_BUILD_TYPE (default
# Release), JOBS (parallel jobs, default nproc), TABLOOM_WIN_TEST_TIMEOUT (seconds per test program,
# default 900).

WIN_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO_DIR=$(cd "$WIN_DIR/../.." && pwd)
TOOLCHAIN_FILE=$REPO_DIR/cmake/mingw-w64-x86_64.cmake
BUILD_DIR=${TABLOOM_WIN_BUILD_DIR:-$REPO_DIR/build-win}
CACHE_ROOT=${TABLOOM_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tabloom-win}
JOBS=${JOBS:-$(nproc)}
TEST_TIMEOUT=${TABLOOM_WIN_TEST_TIMEOUT:-900}
BUILD_TYPE=${TABLOOM_WIN_BUILD_TYPE:-Release}

TRIPLET=x86_64-w64-mingw32

# Wine takes a program's ANSI code page from the locale it is started in (the
# registry setting is not enough); 1251 is what the program expects.
TEST_LOCALE=ru_RU.UTF-8
# wx's Russian texts, shipped beside the program: Debian's catalogue of the same wxWidgets.
WX_CATALOG_RU=/usr/share/locale/ru/LC_MESSAGES/wxstd-3.2.mo

# The X screens the jobs are run on: the tests' and the benchmark's, and the
# installer checks' (the installed program's window at 192 DPI is wider than
# the first).
TEST_SCREEN=1280x1024x24
INSTALLER_SCREEN=2560x1600x24

# The benchmark's parts (bench/Benchmark.cpp), checked before anything is
# installed or built.
BENCH_PARTS_KNOWN=(reference load big paste typing million selection cycle burst ten budget)

log() { printf '[build-windows] %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

# The jobs that start Windows programs want a display; the entry gives each its own Xvfb.
need_display() {
    [ -n "${DISPLAY:-}" ] \
        || die "$(basename "$0") needs an X display: run it as xvfb-run -a -s \"-screen 0 $1\" bash $0"
}

check_bench_parts() {
    local part known
    for part in "$@"; do
        for known in "${BENCH_PARTS_KNOWN[@]}" ''; do
            [ "$part" = "$known" ] && break
        done
        [ -n "$known" ] || die "unknown benchmark part: $part (the parts: ${BENCH_PARTS_KNOWN[*]})"
    done
}

# The dependency cache's prefix for the current key (scripts/windows/dependencies.sh
# is the one place that knows the key); sets PREFIX and WX_CONFIG.
find_dependencies() {
    PREFIX=$(bash "$WIN_DIR/dependencies.sh" --prefix) \
        || die "no dependency cache to build against: run bash scripts/windows/dependencies.sh"
    WX_CONFIG=$PREFIX/bin/wx-config
}

wine_env() {
    export WINEPREFIX=$CACHE_ROOT/wineprefix
    export WINEARCH=win64
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=;mshtml="
}

# The shared prefix, made on first use, with the settings the tests and the benchmark need.
prepare_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        log "creating the Wine prefix $WINEPREFIX"
        LC_ALL=$TEST_LOCALE wine wineboot --init >/dev/null 2>&1 || true
        wineserver -w
    fi
    # Xvfb has no window manager, and Wine waits up to two seconds for one to
    # acknowledge every window it hides; unmanaged windows skip that wait.
    if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
        wineserver -w
    fi
}

configure_project() {
    [ -f "$REPO_DIR/CMakeLists.txt" ] || die "no CMakeLists.txt in $REPO_DIR"
    [ -f "$WX_CATALOG_RU" ] || die "no $WX_CATALOG_RU (Debian's wx3.2-i18n package)"
    local wine_bin
    wine_bin=$(command -v wine) || die "wine is not installed"
    log "configuring $BUILD_DIR"
    # The emulator lets CMake run test programs at build time (test discovery)
    # and prefixes add_test commands with wine.
    cmake -S "$REPO_DIR" -B "$BUILD_DIR" \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
        -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
        -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
        -DwxWidgets_CONFIG_EXECUTABLE="$WX_CONFIG" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$wine_bin" \
        -DTABLOOM_WX_CATALOG_RU="$WX_CATALOG_RU"
}

# The program must run with no DLL beside it and without a console: every DLL
# it imports has to be one that Windows itself provides (Wine's system32 holds
# their stand-ins), and its subsystem must be the GUI one.
check_standalone() {
    local exe=$1 subsystem dll dlls=() system32=$WINEPREFIX/drive_c/windows/system32 bad=()
    subsystem=$($TRIPLET-objdump -p "$exe" | awk '$1 == "Subsystem" { print $2 }')
    [ "$subsystem" = 00000002 ] || die "$(basename "$exe") is not a GUI-subsystem program (subsystem $subsystem)"
    mapfile -t dlls < <($TRIPLET-objdump -p "$exe" | awk '/DLL Name:/ { print $3 }')
    [ ${#dlls[@]} -gt 0 ] || die "no imports found in $exe"
    for dll in "${dlls[@]}"; do
        find "$system32" -maxdepth 1 -iname "$dll" | grep -q . || bad+=("$dll")
    done
    [ ${#bad[@]} -eq 0 ] || die "$(basename "$exe") needs DLLs that Windows does not have: ${bad[*]}"
    log "$(basename "$exe"): GUI subsystem, imports only system DLLs (${#dlls[@]})"
}

