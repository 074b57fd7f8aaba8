#!/usr/bin/env bash
# Measures the program as a user meets it, from outside: the real program in Xvfb, input through
# xdotool with the pointer over a pane, the process's CPU time from /proc/<pid>/stat, and for a load
# the time from the open dialog's OK until the window answers again (Ctrl-S opens the save dialog).
#
# Usage: scripts/measure-outside.sh [options]
#   --exe PATH         the program (default build/tabloom; a .exe runs under Wine, code page 1251)
#   --size BYTES       a script-like Windows-1251 source of this size is made and loaded (default 1048576)
#   --short-words      shorter words and more lines (a 1 MiB file gets about 35,000 lines)
#   --no-breaks        no line ends at all
#   --source FILE      load this file instead of making one
#   --table FILE       load this table first (default: none, hex mode)
#   --keys N           keys typed at the end, and N Backspaces (default 20)
#   --middle           also type and Backspace away from the end: near the start, with all the text after
#   --notches N        wheel notches over each pane (default 10)
#   --empty            measure typing in an empty window as well (the figure keys are compared with)
#   --shots DIR        save screenshots there
# Ends with the whole text selected in the left pane and the program left idle.
# Prints one line per figure. Needs xdotool, Xvfb, xwininfo and perl (scripts/setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
REPO=$PWD

exe=build/tabloom
size=1048576
short=0
breaks=1
source_file=
table=
keys=20
middle=0
notches=10
empty=0
shots=
while [ $# -gt 0 ]; do
    case $1 in
        --exe) exe=$2; shift ;;
        --size) size=$2; shift ;;
        --short-words) short=1 ;;
        --no-breaks) breaks=0 ;;
        --source) source_file=$2; shift ;;
        --table) table=$2; shift ;;
        --keys) keys=$2; shift ;;
        --middle) middle=1 ;;
        --notches) notches=$2; shift ;;
        --empty) empty=1 ;;
        --shots) shots=$2; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
exe=$(readlink -f "$exe")
[ -n "$table" ] && table=$(readlink -f "$table")
[ -n "$source_file" ] && source_file=$(readlink -f "$source_file")
[ -n "$shots" ] && mkdir -p "$shots" && shots=$(readlink -f "$shots")

wine=0
case $exe in *.exe) wine=1 ;; esac

scratch=$(mktemp -d /tmp/tabloom-outside.XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    if [ $wine -eq 1 ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# Script-like text: words from a short list, about half Russian, a space after most, CR LF after
# about one word in ten (or none). The same seed gives the same file.
make_source() {
    perl -e '
        my ($size, $short, $breaks) = @ARGV;
        srand(12345);
        my @long = ("the", "quick", "brown", "player", "enters", "dungeon", "sword", "castle", "dragon",
                    "\xEF\xF0\xE8\xE2\xE5\xF2", "\xE3\xE5\xF0\xEE\xE9", "\xEC\xE5\xF7", "\xE7\xE0\xEC\xEE\xEA",
                    "\xE4\xF0\xE0\xEA\xEE\xED", "\xF1\xEE\xEA\xF0\xEE\xE2\xE8\xF9\xE5", "\xE4\xE2\xE5\xF0\xFC",
                    "\xEA\xEB\xFE\xF7", "\xE2\xEE\xE9\xF2\xE8");
        my @shortw = ("a", "an", "to", "go", "hp", "\xE4\xE0", "\xED\xE5\xF2", "\xE8", "\xE2", "\xEE\xED");
        my $words = $short ? \@shortw : \@long;
        my $every = $short ? 5 : 10;
        my $out = "";
        while (length($out) < $size) {
            $out .= $words->[int(rand(@$words))];
            my $r = rand();
            if ($breaks && $r < 1 / $every) { $out .= "\r\n"; }
            elsif ($r < 0.9) { $out .= " "; }
            else { $out .= ", "; }
        }
        binmode STDOUT;
        print substr($out, 0, $size);
    ' "$size" "$short" "$breaks"
}

# Xvfb of our own, so that nothing else moves the pointer. A display that is taken would leave us
# typing into another X server's windows, so a free one is chosen and the server must be ours.
display_number=${OUTSIDE_DISPLAY:-}
if [ -z "$display_number" ]; then
    display_number=$((90 + RANDOM % 100))
    while [ -e "/tmp/.X$display_number-lock" ]; do display_number=$((display_number + 1)); done
fi
Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display_number"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
kill -0 "${pids[-1]}" 2>/dev/null || { echo "Xvfb could not start on :$display_number" >&2; exit 1; }

# A prefix of its own: its server serves this measurement alone (the end of the run stops it), and no
# other program takes the foreground or the pointer. Wine takes the code page 1251 from the locale.
prefix=${WINEPREFIX:-$HOME/.wine-tabloom-outside}
if [ $wine -eq 1 ]; then
    export WINEPREFIX=$prefix WINEDEBUG=-all LC_ALL=ru_RU.UTF-8
    [ -d "$prefix" ] || wineboot -i >/dev/null 2>&1
    # Xvfb has no window manager, and Wine waits up to two seconds for one to acknowledge every window
    # it hides, the open dialog among them; unmanaged windows skip that wait, as in the tests' prefix.
    if ! grep -q '^"Managed"="N"' "$prefix/user.reg" 2>/dev/null; then
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
        wineserver -w
    fi
fi

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
clk_tck=$(getconf CLK_TCK)
ms_per() {  # ticks before, ticks after, count
    LC_ALL=C awk -v a="$1" -v b="$2" -v n="$3" -v hz="$clk_tck" 'BEGIN { printf "%.1f", (b - a) * 1000 / hz / n }'
}
now() { date +%s.%N; }
since() { LC_ALL=C awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

start_program() {
    cd "$scratch"
    if [ $wine -eq 1 ]; then
        wine "$exe" >/dev/null 2>&1 &
    else
        "$exe" >/dev/null 2>&1 &
    fi
    pids+=($!)
    cd "$REPO"
    window=$(xdotool search --sync --onlyvisible --name '^Tabloom$' | head -1)
    # Under Wine the process that draws is tabloom.exe itself, not the wine loader started above; of
    # the tabloom.exe processes on the machine, the one in this prefix.
    if [ $wine -eq 1 ]; then
        pid=
        for p in $(pgrep -f 'tabloom\.exe'); do
            if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix"; then pid=$p; fi
        done
        [ -n "$pid" ] || { echo "no tabloom.exe process in $prefix" >&2; exit 1; }
    else
        pid=${pids[-1]}
    fi
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
    # The panes share the width above the 80-pixel options strip.
    left_x=$((win_x + win_w / 4)) right_x=$((win_x + 3 * win_w / 4)) pane_y=$((win_y + (win_h - 80) / 2))
    strip_x=$((win_x + win_w / 2)) strip_y=$((win_y + win_h - 20))
    xdotool mousemove "$strip_x" "$strip_y"
    # Without a window manager nothing gives the window the keyboard focus.
    xdotool windowfocus "$window"
    sleep 0.3
}

# xdotool's own search does not match names outside ASCII, so the names are compared here.
find_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        if xdotool getwindowname "$w" 2>/dev/null | grep -q -- "$1"; then echo "$w"; return 0; fi
    done
    return 1
}
# Waits for a visible window whose name holds the text, up to 600 s.
wait_window() {
    local t0
    t0=$(now)
    while ! find_window "$1" >/dev/null; do
        sleep 0.05
        if awk -v a="$t0" -v b="$(now)" 'BEGIN { exit !(b - a > 600) }'; then
            echo "no window \"$1\" after 600 s" >&2
            return 1
        fi
    done
}
wait_window_gone() {
    while find_window "$1" >/dev/null; do sleep 0.05; done
}

# Chooses a file in the open dialog that the key combination opens; returns when OK is pressed.
open_file() {
    local combo=$1 path=$2 title=$3
    xdotool mousemove "$strip_x" "$strip_y"
    xdotool windowfocus "$window"
    xdotool key "$combo"
    wait_window "$title"
    sleep 0.5
    if [ $wine -eq 1 ]; then
        xdotool type --delay 5 "Z:${path//\//\\}"
    else
        xdotool key ctrl+l
        sleep 0.2
        xdotool type --delay 5 "$path"
    fi
    sleep 0.3
    xdotool key Return
}

# Seconds until the window answers: Ctrl-S opens the save dialog, which is then closed. A load that
# runs past a second shows its progress dialog, which takes every key typed meanwhile; the question is
# asked again once that dialog has gone.
time_until_answer() {
    local t0=$1 sent again=
    xdotool windowfocus "$window"
    xdotool key ctrl+s
    sent=$(now)
    while ! find_window "$save_title" >/dev/null; do
        if find_window "$progress_title" >/dev/null; then
            wait_window_gone "$progress_title"
            xdotool windowfocus "$window"
            xdotool key ctrl+s
            sent=$(now)
        elif LC_ALL=C awk -v s="$(since "$sent")" 'BEGIN { exit !(s > 3) }'; then
            # Keys that come while a long command runs are dropped, with or without its progress
            # dialog; one that went that way is sent again, and the figure says so.
            xdotool windowfocus "$window"
            xdotool key ctrl+s
            sent=$(now)
            again=" (Ctrl+S sent again: later than the window answered)"
        fi
        sleep 0.05
    done
    local took
    took=$(since "$t0")
    xdotool key Escape
    wait_window_gone "$save_title"
    echo "$took$again"
}

shot() {
    if [ -n "$shots" ]; then import -window root "$shots/$1.png" 2>/dev/null || true; fi
}

type_keys() {  # what, count
    local what=$1 n=$2 before after
    xdotool mousemove "$left_x" "$pane_y"
    xdotool windowfocus "$window"
    sleep 0.5
    before=$(ticks "$pid")
    if [ "$what" = type ]; then
        xdotool type --delay 250 "$(head -c "$n" < <(yes abcdefghijklmnopqrst | tr -d '\n'))"
    else
        xdotool key --delay 250 $(for _ in $(seq "$n"); do printf 'BackSpace '; done)
    fi
    sleep 2
    after=$(ticks "$pid")
    ms_per "$before" "$after" "$n"
}

wheel() {  # x
    local before after
    xdotool mousemove "$1" "$pane_y"
    sleep 0.5
    before=$(ticks "$pid")
    xdotool click --repeat "$notches" --delay 250 5
    sleep 2
    after=$(ticks "$pid")
    ms_per "$before" "$after" "$notches"
}

open_title='загрузки исходного'
table_title='таблицу символьных'
save_title='сохранения перевода'
progress_title='Загрузка исходного текста'
label=$( [ $wine -eq 1 ] && echo "Wine" || echo "Linux" )

if [ $empty -eq 1 ]; then
    start_program
    echo "$label empty window: CPU per typed key $(type_keys type "$keys") ms, per Backspace $(type_keys back "$keys") ms"
    shot empty
    kill "$pid" 2>/dev/null || true
    if [ $wine -eq 1 ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
    sleep 1
fi

if [ -z "$source_file" ]; then
    source_file=$scratch/source-$size.txt
    make_source "$size" "$short" "$breaks" > "$source_file"
fi
lines=$(tr -cd '\n' < "$source_file" | wc -c)
desc="$(basename "$source_file") ($(stat -c %s "$source_file") bytes, $lines lines, $( [ -n "$table" ] && echo "table $(basename "$table")" || echo "hex mode"))"

start_program
if [ -n "$table" ]; then
    open_file ctrl+t "$table" "$table_title"
    wait_window_gone "$table_title"
    sleep 1
fi
open_file ctrl+o "$source_file" "$open_title"
t0=$(now)
# Focus given while the dialog is still there goes back to nothing when it closes.
wait_window_gone "$open_title"
cpu0=$(ticks "$pid")
ready=$(time_until_answer "$t0")
echo "$label $desc: ready in $ready s (CPU $(ms_per "$cpu0" "$(ticks "$pid")" 1000) s), peak memory $(awk '/VmHWM/ {printf "%.0f MB", $2 / 1024}' "/proc/$pid/status")"
shot loaded

# The load leaves the left pane's text at its end, where the keys go.
echo "$label $desc: CPU per typed key at the end $(type_keys type "$keys") ms, per Backspace $(type_keys back "$keys") ms"
shot typed-end
echo "$label $desc: CPU per wheel notch, left pane $(wheel "$left_x") ms, right pane $(wheel "$right_x") ms"
shot wheeled

# A click gives the left pane the focus, and Ctrl+End takes its view to the end with the insertion
# point, as a user who goes there to type has it: each key then repaints the last lines of a long text.
xdotool mousemove "$left_x" "$pane_y"
sleep 0.3
xdotool click 1
sleep 0.5
xdotool key ctrl+End
sleep 1
echo "$label $desc: CPU per typed key at the end, the end shown $(type_keys type "$keys") ms, per Backspace $(type_keys back "$keys") ms"
shot typed-end-shown

# The pointer moved over the left pane in small steps, as a hand moves it, the end still shown.
pointer_motion() {
    local before after i
    before=$(ticks "$pid")
    for i in $(seq 50); do
        xdotool mousemove $((left_x + (i % 10) * 3)) $((pane_y + (i % 7) * 3))
        sleep 0.05
    done
    sleep 1
    after=$(ticks "$pid")
    ms_per "$before" "$after" 50
}
echo "$label $desc: CPU per pointer motion over the left pane, the end shown $(pointer_motion) ms"

if [ $middle -eq 1 ]; then
    # Ctrl+Home brings the left pane's view back to the text's start (the right pane's never left it): a
    # click in the middle of the left pane puts it some lines into the text, with nearly all of both
    # panes' text after it, the hardest place for an edit: every later line of the right pane moves.
    xdotool mousemove "$left_x" "$pane_y"
    xdotool key ctrl+Home
    sleep 1
    xdotool click 1
    sleep 1
    echo "$label $desc: CPU per typed key in the text near its start $(type_keys type "$keys") ms, per Backspace $(type_keys back "$keys") ms"
    shot typed-middle
fi

# The whole text selected in the left pane (from its start, Shift+Ctrl+End), mirrored onto the whole
# right pane, and the program left alone: with nothing changing, its idle passes must cost nothing.
idle_share() {  # seconds
    local before after
    before=$(ticks "$pid")
    sleep "$1"
    after=$(ticks "$pid")
    LC_ALL=C awk -v a="$before" -v b="$after" -v s="$1" -v hz="$clk_tck" 'BEGIN { printf "%.1f", (b - a) * 100 / hz / s }'
}
xdotool mousemove "$left_x" "$pane_y"
xdotool click 1
sleep 0.5
xdotool key ctrl+Home
sleep 1
xdotool key shift+ctrl+End
sleep 3
shot selected
echo "$label $desc: CPU while idle 10 s, the whole text selected in the left pane, $(idle_share 10) % of a core"
