#!/usr/bin/env bash
# The packages users download, made from build-win/ and checked: the zip
# build-win/tabloom-<version>-win64.zip (cpack; its files compared with the repository's, its
# tabloom.exe importing only system DLLs) and, from the same files, the installer
# build-win/tabloom-<version>-setup.exe (NSIS). The installer is then run in a Wine prefix of this
# build's own (build-win/wineprefix-installer; the tests' one may serve another run at the same
# moment): a silent install for all users and one for the current user, each checked file by file and
# in the registry, the installed program started at 96, 144 and 192 DPI with a screenshot each
# (build-win/screenshots/), the window tests of the fixed measures at 144 and 192 DPI, then a silent
# uninstall after which nothing of the install may be left.
#
# Usage: xvfb-run -a -s "-screen 0 2560x1600x24" bash scripts/windows/installer-checks.sh
# Needs an X display at least that large (the program's window at 192 DPI), the packages of
# scripts/windows/packages.sh and a build-win/ that scripts/windows/build-and-test.sh has built.
# Prints its steps and each check's result on stderr; the first check that fails ends it with exit 1.
set -euo pipefail
# shellcheck source=scripts/windows/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

INSTALLER_DPIS=(96 144 192)
SCALED_TESTS='FrameTest.FixedMeasuresFollowTheScreenScale:FrameTest.LayoutHoldsAtEverySize:FrameTest.PrefixLabelShowsItsTextWhole:StartupTest.*'
UNINSTALL_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tabloom'

# The zip users download: tabloom.exe, the two sample tables, the ReadMe and the
# licence, the text files exactly as they are in the repository.
make_zip() {
    local zip name tmp
    log "packing the Windows zip"
    rm -f "$BUILD_DIR"/tabloom-*.zip
    (cd "$BUILD_DIR" && cpack -G ZIP -C "$BUILD_TYPE" >/dev/null)
    zip=$(find "$BUILD_DIR" -maxdepth 1 -name 'tabloom-*-win64.zip' -print -quit)
    [ -n "$zip" ] || die "cpack made no tabloom-*-win64.zip"
    [ "$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ')" = \
      "LICENSE.txt ReadMe.txt ru/wxstd.mo tabloom.exe test.tbl test_inv.tbl " ] \
        || die "$(basename "$zip") holds $(unzip -Z1 "$zip" | tr '\n' ' ')"
    unzip -p "$zip" ru/wxstd.mo | cmp -s - "$WX_CATALOG_RU" || die "ru/wxstd.mo in $(basename "$zip") differs from $WX_CATALOG_RU"
    # Each file of the repository and its name in the zip.
    for name in samples/test.tbl:test.tbl samples/test_inv.tbl:test_inv.tbl \
                packaging/windows/ReadMe.txt:ReadMe.txt LICENSE:LICENSE.txt; do
        unzip -p "$zip" "${name#*:}" | cmp -s - "$REPO_DIR/${name%:*}" \
            || die "${name#*:} in $(basename "$zip") differs from ${name%:*}"
    done
    tmp=$(mktemp -d)
    unzip -q "$zip" tabloom.exe -d "$tmp"
    check_standalone "$tmp/tabloom.exe"
    rm -rf "$tmp"
    log "$(basename "$zip"): $(stat -c %s "$zip") bytes"
}

project_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt"
}

installer_path() { printf '%s/tabloom-%s-setup.exe' "$BUILD_DIR" "$(project_version)"; }

# The installer, made with NSIS from the files of the zip just packed.
make_installer() {
    local zip files icon out
    command -v makensis >/dev/null || die "makensis is not installed (Debian's nsis package)"
    zip=$(find "$BUILD_DIR" -maxdepth 1 -name 'tabloom-*-win64.zip' -print -quit)
    [ -n "$zip" ] || die "no zip to make the installer from"
    files=$BUILD_DIR/installer/files
    icon=$BUILD_DIR/installer/tabloom-setup.ico
    out=$(installer_path)
    log "making the installer from $(basename "$zip")"
    rm -rf "$BUILD_DIR/installer" "$out"
    mkdir -p "$files"
    unzip -q "$zip" -d "$files"
    # The installer's icon in the sizes Explorer shows a setup program at.
    icotool -c -o "$icon" "$REPO_DIR"/packaging/icons/{16x16,32x32,48x48}/tabloom.png \
        -r "$REPO_DIR/resources/tabloom.png"
    makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$(project_version)" -DSTAGE="$files" \
        -DICON="$icon" -DOUTFILE="$out" "$REPO_DIR/packaging/windows/tabloom.nsi" \
        || die "makensis failed"
    chmod +x "$out"
    check_standalone "$out"
    log "$(basename "$out"): $(stat -c %s "$out") bytes"
}

installer_wine_env() {
    export WINEPREFIX=$BUILD_DIR/wineprefix-installer
    export WINEARCH=win64
    export WINEDEBUG=-all
    # winemenubuilder would copy the Start-menu entry onto this machine's own desktop menus.
    export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
}

# The screen resolution Windows programs started from now on see (Wine reads it
# at each program's start).
set_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 </dev/null \
        || die "cannot set LogPixels to $1"
}

# One value of a registry key, or nothing (and status 1) when it is not there.
reg_value() {
    wine reg query "$1" /v "$2" 2>/dev/null </dev/null | tr -d '\r' \
        | awk -v name="$2" '$1 == name { sub(/^[ \t]*[^ \t]+[ \t]+REG_[A-Z_]+[ \t]+/, ""); print; found = 1 }
                            END { exit !found }'
}

reg_key_exists() { wine reg query "$1" >/dev/null 2>&1 </dev/null; }

# Everything in the prefix's C: drive but the temporary folders.
drive_snapshot() {
    (cd "$WINEPREFIX/drive_c" && find . \( -ipath './windows/temp' -o -ipath './users/*/temp' \) -prune -o -print) \
        | LC_ALL=C sort
}

# Waits for a shown window titled Tabloom; prints its id.
wait_for_tabloom_window() {
    local pid=$1 window
    for _ in $(seq 1 120); do
        window=$(xdotool search --onlyvisible --name '^Tabloom$' 2>/dev/null | head -n1)
        if [ -n "$window" ]; then echo "$window"; return 0; fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.5
    done
    return 1
}

# Starts the installed program at one screen resolution, checks that its window
# is as large as 800 x 500 device-independent pixels make there, takes a
# screenshot and closes the window as its close box would.
check_installed_program_at() {
    local exe=$1 dpi=$2 pid window width height min_width want_height rc=0 shot
    set_dpi "$dpi"
    (cd "$(dirname "$exe")" && LC_ALL=$TEST_LOCALE exec wine "$exe" >/dev/null 2>&1 </dev/null) &
    pid=$!
    window=$(wait_for_tabloom_window "$pid") || { kill "$pid" 2>/dev/null; die "the installed tabloom.exe showed no window at $dpi DPI"; }
    sleep 2
    width=$(xwininfo -id "$window" | awk '/^ *Width:/ { print $2 }')
    height=$(xwininfo -id "$window" | awk '/^ *Height:/ { print $2 }')
    min_width=$(( (800 * dpi + 48) / 96 ))
    want_height=$(( (500 * dpi + 48) / 96 ))
    mkdir -p "$BUILD_DIR/screenshots"
    shot=$BUILD_DIR/screenshots/installed-${dpi}dpi.png
    import -window "$window" "$shot" 2>/dev/null || die "no screenshot of the window at $dpi DPI"
    LC_ALL=$TEST_LOCALE wine taskkill /im tabloom.exe >/dev/null 2>&1 </dev/null || true
    for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
    if kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null; die "the installed tabloom.exe did not end when closed"; fi
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || die "the installed tabloom.exe ended with exit code $rc"
    [ "$height" -ge $((want_height - 1)) ] && [ "$height" -le $((want_height + 1)) ] && [ "$width" -ge $((min_width - 1)) ] \
        || die "at $dpi DPI the window is ${width}x${height}, not ${want_height} high and at least ${min_width} wide"
    log "  $dpi DPI: window ${width}x${height} (500 DIP high = ${want_height} px), screenshot $shot"
}

# A silent install in one mode (AllUsers or CurrentUser), checked; prints the
# installed folder's Linux path.
install_silently() {
    local mode=$1 root folder dir key name got want lnk
    case $mode in AllUsers) root=HKLM ;; CurrentUser) root=HKCU ;; esac
    key="$root\\$UNINSTALL_KEY"
    wine "$(installer_path)" /S "/$mode" </dev/null >/dev/null 2>&1 || die "the silent install (/S /$mode) failed"
    folder=$(reg_value "$key" InstallLocation) || die "/$mode: no uninstall entry $key"
    dir=$(winepath -u "$folder" 2>/dev/null </dev/null)
    case $mode in
        AllUsers) [ "$folder" = 'C:\Program Files\Tabloom' ] || die "/AllUsers installed into $folder" ;;
        CurrentUser) [[ "$folder" == 'C:\users\'*'\AppData\Local\Programs\Tabloom' ]] || die "/CurrentUser installed into $folder" ;;
    esac
    # The zip's files byte for byte, and the uninstaller.
    [ "$(cd "$dir" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = \
      "$(cd "$BUILD_DIR/installer/files" && ls -A | LC_ALL=C sort | tr '\n' ' ')uninstall.exe " ] \
        || die "/$mode: $folder holds $(ls -A "$dir" | tr '\n' ' ')"
    for name in $(cd "$BUILD_DIR/installer/files" && find . -type f | LC_ALL=C sort); do
        cmp -s "$BUILD_DIR/installer/files/$name" "$dir/$name" || die "/$mode: ${name#./} differs from the zip's"
    done
    # The entry in Apps & Features.
    for want in "DisplayName=Tabloom" "DisplayVersion=$(project_version)" "Publisher=Tabloom developers" \
                "DisplayIcon=$folder\\tabloom.exe,0" "UninstallString=\"$folder\\uninstall.exe\" /$mode" \
                "QuietUninstallString=\"$folder\\uninstall.exe\" /$mode /S" "NoModify=0x1" "NoRepair=0x1"; do
        got=$(reg_value "$key" "${want%%=*}") || die "/$mode: $key has no ${want%%=*}"
        [ "$got" = "${want#*=}" ] || die "/$mode: ${want%%=*} is '$got', not '${want#*=}'"
    done
    got=$(reg_value "$key" EstimatedSize) || die "/$mode: $key has no EstimatedSize"
    want=$(( $(find "$dir" -type f -exec cat {} + | wc -c) / 1024 ))
    [ $(( got )) -ge $(( want - 2 )) ] && [ $(( got )) -le $(( want + 2 )) ] \
        || die "/$mode: EstimatedSize is $((got)) KiB, the files take $want KiB"
    # The Start-menu entry, in the menu of every user or of this one.
    lnk=$(find "$WINEPREFIX/drive_c" -name Tabloom.lnk)
    case $mode in
        AllUsers) [ "$lnk" = "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tabloom.lnk" ] ;;
        CurrentUser) [[ "$lnk" == "$WINEPREFIX/drive_c/users/"*"/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tabloom.lnk" ]] ;;
    esac || die "/$mode: the Start-menu entry is '$lnk'"
    strings -el "$lnk" | grep -qiF "$folder\\tabloom.exe" || die "/$mode: the Start-menu entry does not start $folder\\tabloom.exe"
    log "/S /$mode: $folder (files, uninstall entry in $root, Start menu) ok"
    printf '%s\n' "$dir"
}

# A silent uninstall as Apps & Features would run it, then nothing may be left.
uninstall_silently() {
    local mode=$1 dir=$2 before=$3 root key quiet exe args
    case $mode in AllUsers) root=HKLM ;; CurrentUser) root=HKCU ;; esac
    key="$root\\$UNINSTALL_KEY"
    quiet=$(reg_value "$key" QuietUninstallString) || die "/$mode: no QuietUninstallString"
    exe=${quiet#\"}; exe=${exe%%\"*}
    args=${quiet##*\"}
    # shellcheck disable=SC2086 # the arguments are words of their own
    wine "$exe" $args </dev/null >/dev/null 2>&1 || die "/$mode: the silent uninstall failed"
    # The uninstaller works on from a copy of itself in the temporary folder.
    for _ in $(seq 1 120); do
        if [ ! -e "$dir" ] && ! reg_key_exists "$key"; then break; fi
        sleep 0.5
    done
    wineserver -w
    [ ! -e "$dir" ] || die "/$mode: $dir is left after uninstalling: $(ls -A "$dir" | tr '\n' ' ')"
    for root in HKLM HKCU; do
        ! reg_key_exists "$root\\$UNINSTALL_KEY" || die "/$mode: the uninstall entry in $root is left"
    done
    diff <(printf '%s\n' "$before") <(drive_snapshot) >&2 || die "/$mode: the uninstall left the files above"
    log "/$mode: uninstalled, nothing left"
}

check_installer() {
    local dir before mode dpi
    installer_wine_env
    [ -f "$(installer_path)" ] || die "no installer $(installer_path)"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        log "creating the Wine prefix $WINEPREFIX for the installer's checks"
        LC_ALL=$TEST_LOCALE wineboot --init >/dev/null 2>&1 </dev/null || true
        wineserver -w
    fi
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
    set_dpi 96
    wineserver -w
    if reg_key_exists "HKLM\\$UNINSTALL_KEY" || reg_key_exists "HKCU\\$UNINSTALL_KEY"; then
        # An earlier run stopped half-way; its prefix is of no use for a clean check.
        log "an earlier run left Tabloom installed; making the prefix anew"
        wineserver -k 2>/dev/null || true
        rm -rf "$WINEPREFIX"
        check_installer
        return
    fi
    before=$(drive_snapshot)
    for mode in AllUsers CurrentUser; do
        dir=$(install_silently "$mode")
        if [ "$mode" = AllUsers ]; then
            for dpi in "${INSTALLER_DPIS[@]}"; do
                check_installed_program_at "$dir/tabloom.exe" "$dpi"
            done
            set_dpi 96
        fi
        uninstall_silently "$mode" "$dir" "$before"
    done
    # The window tests of the fixed measures, at 150 % and 200 %.
    for dpi in "${INSTALLER_DPIS[@]:1}"; do
        set_dpi "$dpi"
        log "running the window-measure tests at $dpi DPI"
        (cd "$BUILD_DIR/tests" && LC_ALL=$TEST_LOCALE \
             TABLOOM_TEST_SCALE=$(LC_ALL=C awk -v d="$dpi" 'BEGIN { print d / 96 }') \
             timeout --kill-after=15 "$TEST_TIMEOUT" wine gui_tests.exe --gtest_filter="$SCALED_TESTS" </dev/null) \
            || { set_dpi 96; die "the window-measure tests failed at $dpi DPI"; }
    done
    set_dpi 96
    wineserver -w
    log "installer: silent install and uninstall for all users and for one user, program at ${INSTALLER_DPIS[*]} DPI: ok"
}

need_display "$INSTALLER_SCREEN"
[ -f "$BUILD_DIR/CMakeCache.txt" ] || die "nothing built in $BUILD_DIR (scripts/windows/build-and-test.sh builds it)"
# The system DLLs the zip's and the installer's programs may import are those
# of the tests' prefix, as for tabloom.exe in the tests.
wine_env
prepare_prefix
make_zip
make_installer
check_installer
