#!/usr/bin/env bash
# Makes the smaller desktop icons from the 256 x 256 picture resources/tabloom.png, which is itself
# installed as the 256 x 256 size. The results are committed, so building and packaging need no
# ImageMagick; run this again after changing the picture.
set -euo pipefail
cd "$(dirname "$0")/.."

for size in 16 32 48 64 128; do
    out=packaging/icons/${size}x${size}/tabloom.png
    mkdir -p "$(dirname "$out")"
    # No time stamps or other metadata, so an unchanged picture gives unchanged files.
    convert resources/tabloom.png -filter Lanczos -resize "${size}x${size}" -strip \
        -define png:exclude-chunks=date,time "PNG32:$out"
    echo "$out: $(identify -format '%wx%h' "$out")"
done
