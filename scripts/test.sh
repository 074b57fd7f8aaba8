#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets. Window tests run in Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
"${xvfb[@]}" ctest --test-dir build --output-on-failure --no-tests=error -j2

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABLOOM_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# GTK's accessibility bridge would talk to a D-Bus session that Xvfb does not have and leave its
# connection behind; it is no part of what the tests check, and D-Bus is not for the suppression file.
export NO_AT_BRIDGE=1
"${xvfb[@]}" ctest --test-dir build-asan --output-on-failure --no-tests=error -j2
unset NO_AT_BRIDGE

# The fuzz targets, a bounded number of inputs each (scripts/fuzz.sh SECONDS runs them for longer).
bash scripts/fuzz.sh --runs 20000

# The Windows build and its tests under Wine, when the dependency cache it needs is already on this
# machine; filling the cache takes about 20 minutes, so only `scripts/build-windows` does that.
if cache=$(bash scripts/build-windows --check-cache); then
    bash scripts/build-windows
else
    echo "Windows build skipped: ${cache#Windows dependency cache: } (run scripts/build-windows once to build it)"
fi
echo "All test runs passed."
