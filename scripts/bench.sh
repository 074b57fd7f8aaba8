#!/usr/bin/env bash
# Installs what is missing, builds the program and runs the large-text benchmark in Xvfb. It takes a
# few minutes and prints one line of figures per case.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target tabloom_bench
xvfb-run -a -s "-screen 0 1280x1024x24" ./build/tabloom_bench "$@"
