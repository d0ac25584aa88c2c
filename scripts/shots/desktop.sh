#!/usr/bin/env bash
# A picture of the Wine desktop with Nudgewell running: the today's reminders window and the
# rings in the notification area, and the icon's menu. Writes OUTDIR/desktop.png and
# OUTDIR/traymenu.png.
#
#   desktop.sh OUTDIR        (DIST: the program folder; BUILD_WIN: the Windows build folder)
# Runs with a display and a ready Wine prefix (scripts/with-display).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1"
outdir=$(cd "$1" && pwd)
: "${DIST:?DIST must name the program folder}"
: "${BUILD_WIN:?BUILD_WIN must name the Windows build folder}"
PROBE="$BUILD_WIN/tests/e2e/probe/nwprobe.exe"
[ -f "$PROBE" ] || { echo "desktop.sh: $PROBE not built" >&2; exit 1; }

SCENARIO=shot
. "$top/tests/e2e/scenarios/lib.sh"

make_folder
save_run_value
start_program
wait_desktop
today=$(wait_window --title "Today's Reminders" --visible --timeout 60000)
PROGRAM_PIDS+=("$(field pid "$today")")
startup=$(wait_window --pid "$(field pid "$today")" --class "$FORM" --title Nudgewell --hidden --timeout 5000)
# Wine starts Run entries at every boot of the prefix: put the user\'s value back at once.
restore_run_value
icon_center >/dev/null
# The icon is drawn; give the taskbar one more paint before the picture is taken.
probe wait-icon --timeout 5000 >/dev/null
import -window "$DESKXID" "$outdir/desktop.png"
echo "desktop.sh: $outdir/desktop.png"

# The icon's menu after a right click, with the pointer on its first item (the shell's tooltip
# for the icon goes once the pointer has left it).
read -r IX IY < <(icon_center)
xdotool mousemove --window "$DESKXID" "$IX" "$IY"
sleep 0.2
xdotool click 3
menu=$(wait_window --class '#32768' --visible --timeout 10000)
IFS=, read -r ml mt mr mb <<<"$(field rect "$menu")"
xdotool mousemove --window "$DESKXID" $(((ml + mr) / 2)) $((mt + 10))
sleep 1
import -window "$DESKXID" "$outdir/traymenu.png"
echo "desktop.sh: $outdir/traymenu.png"
xdotool key Escape
probe close "$(hwnd_of "$startup")" >/dev/null || true
probe wait-icon --gone --timeout 15000 >/dev/null || true
