#!/usr/bin/env bash
# Writes the two sample tables shipped with the program: samples/test.tbl ("HEX=CHAR") and
# samples/test_inv.tbl ("CHAR=HEX"), one mapping in both. The codes 80..C5 are where an 8-bit game
# font would keep its Cyrillic glyphs: the capitals in alphabetical order with Ё after Е, then the
# small letters the same way, then the Russian quotation marks, the dash and the ellipsis.
# The files are Windows-1251 with CR LF line ends, as the program's help asks of a table.
set -euo pipefail
cd "$(dirname "$0")/.."

chars="АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя«»—…"

normal=""
inverse=""
code=$((0x80))
# Bash walks the string by character only in a UTF-8 locale.
export LC_ALL=C.UTF-8
for ((i = 0; i < ${#chars}; i++)); do
    ch=${chars:i:1}
    hex=$(printf '%02X' "$code")
    normal+="$hex=$ch"$'\r\n'
    inverse+="$ch=$hex"$'\r\n'
    code=$((code + 1))
done

printf '%s' "$normal" | iconv -f UTF-8 -t CP1251 > samples/test.tbl
printf '%s' "$inverse" | iconv -f UTF-8 -t CP1251 > samples/test_inv.tbl
echo "Wrote samples/test.tbl and samples/test_inv.tbl: $((code - 0x80)) characters, 80..$(printf '%02X' $((code - 1)))"
