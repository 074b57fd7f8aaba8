#!/usr/bin/env bash
# The Windows build's dependencies: expat, libpng, GoogleTest and a static wxMSW, built from Debian's
# source packages with mingw-w64 into a cache outside the work tree, in a folder named by their versions,
# the compiler's version and the build flags (the cache key: a change of any of them means a cold build
# of about 20 minutes on two cores). Only what the program, its
# tests and the benchmark use is built: GoogleTest without GoogleMock, and wxWidgets without its network
# and debug-report libraries and without the controls, dialogs and frameworks nothing here shows (see
# WX_CONFIGURE_FLAGS); a wx feature the code starts to use has to be enabled there first.
#
# Usage: scripts/windows/dependencies.sh [--refresh-sources | --check-cache | --prefix]
#   (none)             make sure the cache for the current key is complete, building it if not
#   --refresh-sources  re-read Debian's source indices even when the cache is warm
#                      (a newer source version then means a new key and a cold build)
#   --check-cache      print one line "Windows dependency cache: ..." saying whether the cache for the
#                      current key is complete; exit 0 if it is, else 1 (installs and downloads nothing)
#   --prefix           print the install prefix of the complete cache (the line above on stderr and
#                      exit 1 when it is not complete); the other jobs build against it
#
# Needs the packages of scripts/windows/packages.sh (the cross compiler, dpkg-dev) and, for a cold
# build, Debian's archives over the network. Prints its steps on stderr, and the builds' own output.
# One build at a time: a second run waits for the first and then finds its stamp.
set -euo pipefail
# shellcheck source=scripts/windows/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

CC_WIN=$TRIPLET-gcc-posix
CXX_WIN=$TRIPLET-g++-posix

# Bump when the way the dependencies are built changes in a way the flags
# below do not show; it is part of the cache key.
RECIPE=1

# Packages whose versions go into the key: the compiler, the Windows headers
# and runtime it links against, and the zlib that wx and libpng link with.
KEY_PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev)

SOURCE_PACKAGES=(wxwidgets3.2 expat libpng1.6 googletest)

CROSS_OPT_FLAGS="-O2"
WX_CONFIGURE_FLAGS=(
    "--host=$TRIPLET" --with-msw --disable-shared --enable-unicode
    --with-zlib=sys --with-expat=sys --with-libpng=sys
    --without-libjpeg --without-libtiff --without-liblzma --without-opengl
    --disable-stc --disable-webview --disable-mediactrl --disable-propgrid
    --disable-ribbon --disable-aui --disable-xrc
    --enable-richtext --enable-html --enable-clipboard --enable-fontdlg --enable-filedlg
    # Nothing here reaches the network: no wx_net library at all.
    --disable-sockets --disable-ipc --disable-protocols --disable-ftp --disable-http
    --disable-fileproto --disable-url --disable-fs_inet --disable-webrequest
    --disable-dialupman
    # Debug reports are the only thing in the wx_qa library.
    --disable-debugreport
    # Controls, dialogs and frameworks that neither the program, its tests nor
    # wxRichTextCtrl and its own dialogs use; their sources then compile to
    # (next to) nothing.
    --disable-grid --disable-dataviewctrl --disable-treelist --disable-calendar
    --disable-datepick --disable-timepick --disable-animatectrl --disable-bannerwindow
    --disable-commandlinkbutton --disable-actindicator --disable-addremovectrl
    --disable-editablebox --disable-hyperlink --disable-rearrangectrl --disable-infobar
    --disable-treebook --disable-toolbook --disable-listbook --disable-choicebook
    --disable-wizarddlg --disable-aboutdlg --disable-splash --disable-tipdlg
    --disable-creddlg --disable-prefseditor --disable-filectrl
    --disable-mdi --disable-mdidoc --disable-docview
    --disable-help --disable-htmlhelp --disable-mshtmlhelp
    --disable-taskbaricon --disable-taskbarbutton --disable-notifmsg
    --disable-joystick --disable-sound --disable-svg --disable-fswatcher --disable-secretstore
    --disable-toolbar --disable-tbarnative --disable-sash --disable-richtooltip
    --disable-colourpicker --disable-fontpicker --disable-filepicker --disable-dirpicker
    --disable-odcombobox --disable-bmpcombobox --disable-searchctrl
    --disable-finddlg --disable-numberdlg
    --disable-pcx --disable-iff --disable-pnm --disable-tga
    # Nothing is printed (wxRichTextCtrl's printing is optional).
    --disable-printarch
    # wxGraphicsContext's default renderer is GDI+; the Direct2D one is only
    # made on request. configure ignores --disable-graphics_d2d and turns it
    # on whenever <d2d1.h> compiles, so its check's answer is given instead.
    wx_cv_lib_direct2d=no
)
EXPAT_CMAKE_FLAGS=(
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
)
# The static zlib, named outright: CMake would otherwise prefer the DLL import
# library, and libpng's exported config would then ask for zlib1.dll.
PNG_CMAKE_FLAGS=(
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    "-DZLIB_LIBRARY=/usr/$TRIPLET/lib/libz.a" "-DZLIB_INCLUDE_DIR=/usr/$TRIPLET/include"
)
# No test uses GoogleMock.
GTEST_CMAKE_FLAGS=(-DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON)

# --- private apt configuration for Debian's source packages -----------------

APT_DIR=$CACHE_ROOT/apt
APT_OPTS=(
    -o "Dir::Etc::SourceList=$APT_DIR/sources.list"
    -o "Dir::Etc::SourceParts=$APT_DIR/sources.list.d"
    -o "Dir::State::Lists=$APT_DIR/lists"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
)
# As root, apt hands downloads to the _apt user, who cannot enter $HOME.
if [ "$(id -u)" -eq 0 ]; then APT_OPTS+=(-o "APT::Sandbox::User=root"); fi

write_private_sources() {
    mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial"
    local signed_by=""
    if [ -r /usr/share/keyrings/debian-archive-keyring.gpg ]; then
        signed_by="[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
    fi
    # deb-src twins of the Debian archives the system already uses; other
    # repositories on the machine are left out.
    # shellcheck disable=SC2016 # apt's own $(FIELD) placeholders
    apt-get indextargets --format '$(TARGET_OF) $(ORIGIN) $(REPO_URI) $(RELEASE) $(COMPONENT)' \
        | awk '$1 == "deb" && ($2 == "Debian" || $3 ~ /debian/) { print $3, $4, $5 }' \
        | sort -u \
        | while read -r uri suite component; do
              printf 'deb-src %s%s %s %s\n' "$signed_by" "$uri" "$suite" "$component"
          done >"$APT_DIR/sources.list.new"
    [ -s "$APT_DIR/sources.list.new" ] || die "no Debian archive is configured for apt"
    mv "$APT_DIR/sources.list.new" "$APT_DIR/sources.list"
}

# All versions of a source package in the private indices, newest first.
source_versions() {
    local versions=() sorted=() v i best
    mapfile -t versions < <(apt-cache "${APT_OPTS[@]}" showsrc --only-source "$1" 2>/dev/null \
                                | awk '/^Version:/ { print $2 }' | sort -u)
    while [ ${#versions[@]} -gt 0 ]; do
        best=0
        for i in "${!versions[@]}"; do
            if dpkg --compare-versions "${versions[$i]}" gt "${versions[$best]}"; then best=$i; fi
        done
        sorted+=("${versions[$best]}")
        unset 'versions[best]'
        versions=("${versions[@]}")
    done
    [ ${#sorted[@]} -eq 0 ] || printf '%s\n' "${sorted[@]}"
}

SOURCES_DIR=$CACHE_ROOT/sources
RESOLVED=$APT_DIR/resolved

# Reads the source indices and downloads the newest version of each source
# package that the archive actually serves (the security archive lists
# versions whose source files it does not always have), recording the choice
# in $RESOLVED for the cache key.
refresh_sources() {
    log "reading Debian's source indices (private apt config in $APT_DIR)"
    write_private_sources
    apt-get "${APT_OPTS[@]}" -q update
    local pkg ver dir chosen resolved=""
    for pkg in "${SOURCE_PACKAGES[@]}"; do
        chosen=""
        for ver in $(source_versions "$pkg"); do
            dir=$SOURCES_DIR/${pkg}_${ver#*:}
            if [ ! -f "$dir/.complete" ]; then
                rm -rf "$dir.part"
                mkdir -p "$dir.part"
                if ! (cd "$dir.part" && apt-get "${APT_OPTS[@]}" -q source --download-only "$pkg=$ver"); then
                    log "$pkg $ver cannot be downloaded; trying an older version"
                    rm -rf "$dir.part"
                    continue
                fi
                touch "$dir.part/.complete"
                rm -rf "$dir"
                mv "$dir.part" "$dir"
            fi
            chosen=$ver
            break
        done
        [ -n "$chosen" ] || die "no version of source package $pkg can be downloaded"
        resolved+="$pkg $chosen"$'\n'
    done
    printf '%s' "$resolved" >"$RESOLVED.new"
    mv "$RESOLVED.new" "$RESOLVED"
}

# Version of a source package chosen by the last refresh_sources.
source_version() {
    awk -v p="$1" '$1 == p { print $2 }' "$RESOLVED" 2>/dev/null
}

# --- the cache key ------------------------------------------------------------

KEY=""
KEY_TEXT=""
KEY_PROBLEM=""

# Sets KEY and KEY_TEXT, or KEY_PROBLEM when the key cannot be known yet.
# Reads only what is on the machine: no downloads.
compute_key() {
    KEY="" KEY_TEXT="" KEY_PROBLEM=""
    if ! command -v "$CXX_WIN" >/dev/null; then
        KEY_PROBLEM="$CXX_WIN is not installed"
        return 1
    fi
    if [ ! -f "$RESOLVED" ]; then
        KEY_PROBLEM="Debian's source packages were never fetched into $CACHE_ROOT"
        return 1
    fi
    local text="recipe $RECIPE"$'\n' p v
    for p in "${SOURCE_PACKAGES[@]}"; do
        v=$(source_version "$p")
        if [ -z "$v" ]; then
            KEY_PROBLEM="source package $p is not listed in $RESOLVED"
            return 1
        fi
        text+="source $p $v"$'\n'
    done
    text+="compiler $("$CXX_WIN" -dumpfullversion) $("$CXX_WIN" -dumpmachine)"$'\n'
    for p in "${KEY_PACKAGES[@]}"; do
        text+="package $p $(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || echo none)"$'\n'
    done
    text+="opt $CROSS_OPT_FLAGS"$'\n'
    text+="wx ${WX_CONFIGURE_FLAGS[*]}"$'\n'
    text+="expat ${EXPAT_CMAKE_FLAGS[*]}"$'\n'
    text+="png ${PNG_CMAKE_FLAGS[*]}"$'\n'
    text+="gtest ${GTEST_CMAKE_FLAGS[*]}"$'\n'
    local wx expat gcc hash
    wx=$(printf '%s' "$text" | awk '$2 == "wxwidgets3.2" { print $3 }')
    expat=$(printf '%s' "$text" | awk '$2 == "expat" { print $3 }')
    gcc=$("$CXX_WIN" -dumpfullversion)
    hash=$(printf '%s' "$text" | sha256sum | cut -c1-10)
    KEY="wx${wx#*:}-expat${expat#*:}-gcc${gcc}-${hash}"
    KEY=${KEY//[^A-Za-z0-9.+_-]/_}
    KEY_TEXT=$text
}

key_dir() { printf '%s/%s' "$CACHE_ROOT" "$KEY"; }

cache_complete() { [ -n "$KEY" ] && [ -f "$(key_dir)/stamp" ]; }

check_cache() {
    if ! compute_key; then
        echo "Windows dependency cache: none ($KEY_PROBLEM)"
        return 1
    fi
    if cache_complete; then
        echo "Windows dependency cache: ready in $(key_dir)"
        return 0
    fi
    if [ -d "$(key_dir)" ]; then
        echo "Windows dependency cache: $(key_dir) is incomplete (no stamp: a build failed or is running)"
    else
        echo "Windows dependency cache: nothing built for key $KEY in $CACHE_ROOT"
    fi
    return 1
}

# --- the builds ----------------------------------------------------------------

fetch_source() {  # package destination-dir
    local pkg=$1 dest=$2 ver dsc
    ver=$(source_version "$pkg")
    dsc=$(ls "$SOURCES_DIR/${pkg}_${ver#*:}"/*.dsc)
    log "unpacking $(basename "$dsc")"
    dpkg-source --no-check -x "$dsc" "$dest" >/dev/null
}

build_expat() {
    local src=$WORK/expat bld=$WORK/expat-build
    fetch_source expat "$src"
    [ -f "$src/CMakeLists.txt" ] || src=$src/expat
    cmake -S "$src" -B "$bld" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$CROSS_OPT_FLAGS -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib "${EXPAT_CMAKE_FLAGS[@]}"
    # CMake writes '#define XML_DTD' with no value, but Debian's patches test
    # '#if XML_DTD == 1'; give the feature macros the value 1 the autotools
    # build would.
    sed -i -E 's/^#define (XML_DTD|XML_NS|XML_GE)[[:space:]]*$/#define \1 1/' "$bld/expat_config.h"
    grep -q '^#define XML_DTD 1$' "$bld/expat_config.h" || die "XML_DTD not set in expat_config.h"
    cmake --build "$bld" -j "$JOBS"
    cmake --install "$bld"
    [ -f "$PREFIX/lib/libexpat.a" ] || die "expat did not install libexpat.a"
}

build_libpng() {
    local src=$WORK/libpng bld=$WORK/libpng-build
    fetch_source libpng1.6 "$src"
    cmake -S "$src" -B "$bld" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$CROSS_OPT_FLAGS -DNDEBUG" \
        -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib "${PNG_CMAKE_FLAGS[@]}"
    cmake --build "$bld" -j "$JOBS"
    cmake --install "$bld"
    # wx's configure links with -lpng.
    if [ ! -f "$PREFIX/lib/libpng.a" ]; then
        cp "$PREFIX/lib/libpng16.a" "$PREFIX/lib/libpng.a"
    fi
}

build_googletest() {
    local src=$WORK/googletest bld=$WORK/googletest-build
    fetch_source googletest "$src"
    cmake -S "$src" -B "$bld" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="$CROSS_OPT_FLAGS -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib "${GTEST_CMAKE_FLAGS[@]}"
    cmake --build "$bld" -j "$JOBS"
    cmake --install "$bld"
}

build_wx() {
    local src=$WORK/wxwidgets bld=$WORK/wx-build build_triplet
    fetch_source wxwidgets3.2 "$src"
    build_triplet=$(dpkg-architecture -qDEB_BUILD_GNU_TYPE 2>/dev/null || gcc -dumpmachine)
    mkdir -p "$bld"
    # An explicit --build keeps configure in cross mode even where binfmt
    # would let it run .exe files through Wine. pkg-config is pointed at the
    # prefix so that no Linux .pc file leaks into the Windows build.
    (cd "$bld" && env CC="$CC_WIN" CXX="$CXX_WIN" \
        CFLAGS="$CROSS_OPT_FLAGS" CXXFLAGS="$CROSS_OPT_FLAGS" \
        CPPFLAGS="-I$PREFIX/include" LDFLAGS="-L$PREFIX/lib" \
        PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" PKG_CONFIG_PATH="" \
        "$src/configure" --build="$build_triplet" --prefix="$PREFIX" "${WX_CONFIGURE_FLAGS[@]}")
    make -C "$bld" -j "$JOBS"
    make -C "$bld" install
    [ -x "$PREFIX/bin/wx-config" ] || die "wx-config was not installed"
}

build_deps() {
    local kd start
    kd=$(key_dir)
    start=$(date +%s)
    log "building the dependencies into $kd (cold build, about 20 minutes)"
    # Half-built caches of earlier keys (no stamp) are of no use to anyone.
    local old
    for old in "$CACHE_ROOT"/wx*; do
        [ -d "$old" ] && [ ! -f "$old/stamp" ] && rm -rf "$old"
    done
    rm -rf "$kd"
    mkdir -p "$kd"
    printf '%s' "$KEY_TEXT" >"$kd/key.txt"
    PREFIX=$kd/prefix
    WORK=$(mktemp -d "$kd/work.XXXXXX")
    mkdir -p "$PREFIX"
    build_expat
    build_libpng
    build_googletest
    build_wx
    rm -rf "$WORK"
    local secs=$(( $(date +%s) - start ))
    printf 'built %s in %d s\n%s' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$secs" "$KEY_TEXT" >"$kd/stamp.new"
    mv "$kd/stamp.new" "$kd/stamp"
    log "dependencies built in $((secs / 60)) min $((secs % 60)) s: $kd"
}

ensure_deps() {
    mkdir -p "$CACHE_ROOT"
    # One builder at a time; a second run waits and then finds the stamp.
    exec 9>"$CACHE_ROOT/lock"
    flock 9
    if [ "$REFRESH_SOURCES" = 1 ] || ! compute_key || ! cache_complete; then
        refresh_sources
        compute_key || die "$KEY_PROBLEM"
    fi
    if cache_complete; then
        log "dependency cache: $(key_dir)"
    else
        build_deps
    fi
    flock -u 9
}

[ $# -le 1 ] || die "one option at most (see the header of $0)"
REFRESH_SOURCES=0
case ${1:-} in
    '') ensure_deps ;;
    --refresh-sources) REFRESH_SOURCES=1; ensure_deps ;;
    --check-cache) check_cache ;;
    --prefix)
        if compute_key && cache_complete; then
            printf '%s/prefix\n' "$(key_dir)"
        else
            check_cache >&2 || true
            exit 1
        fi
        ;;
    *) die "unknown option: $1 (see the header of $0)" ;;
esac
