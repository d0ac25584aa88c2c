# Shared by the end-to-end scenarios: a temporary program folder, a Wine desktop of its own with
# a taskbar, the reader (nwprobe) joined to that desktop, and xdotool for real mouse input.
# Every wait has a timeout; nothing relies on a fixed sleep to be correct.

# Every scenario has an X display and a Wine prefix of its own (a copy of the prefix booted once
# for the run, see ../prefix.sh; the setup scenarios make theirs fresh), so that scenarios run
# side by side: each prefix has its own wineserver, one-instance mutex and COM registration.

PROBE=${PROBE:?}
DIST=${DIST:?}
DESK=nwe2e_${SCENARIO:-run}_$$
WORK=$(mktemp -d /tmp/nwe2e.XXXXXX)
# A folder name with spaces, as under "Program Files": the autostart value must survive it.
FOLDER="$WORK/Program Folder"
LAUNCHERS=()
PROGRAM_PIDS=()
XVFB_PID=
OWN_PREFIX=
E2E_TEMPLATE=${NUDGEWELL_E2E_PREFIX:-$(cd "$DIST/.." && pwd)/e2e-prefix}
export WINEDEBUG=${WINEDEBUG:--all} WINEARCH=win32

FORM=NudgewellForm  # the class of the program's windows
NOTHING_DUE_TIP='Nudgewell: nothing due today'  # the tray icon's tooltip with nothing due today
ALREADY='Reminder already running! Click red circle Icon in right below corner of screen!'

log() { echo "[$(date +%H:%M:%S)] $*"; }
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DESKXID:-}" ]; then
    # Bounded: a screen that went away with its desktop must not hold the failure up.
    timeout 15 import -window "$DESKXID" "$WORK/failure.png" 2>/dev/null && echo "screen: $WORK/failure.png" >&2
  fi
  exit 1
}

winpath() { local p=$1; echo "Z:${p//\//\\}"; }

probe() { wine "$PROBE" --desktop "$DESK" "$@"; }

# A scenario's own clean-up steps (at_exit COMMAND), run first by the clean-up below, whatever
# the result: a trap of the scenario's own would replace the one that ends its prefix and display.
EXIT_STEPS=()
at_exit() { EXIT_STEPS+=("$1"); }

cleanup() {
  local rc=$? step
  trap - EXIT
  set +e  # every step runs, whatever the one before did
  for step in "${EXIT_STEPS[@]}"; do eval "$step"; done
  # Only what this scenario started: the program's processes by their Windows id, then the
  # launchers.
  for pid in "${PROGRAM_PIDS[@]}"; do probe terminate "$pid" >/dev/null 2>&1 || true; done
  for pid in "${LAUNCHERS[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "${SAVED_RUN:-}" ]; then restore_run_value; fi
  # The prefix and the display are this scenario's alone: ending its server ends exactly what
  # ran in it.
  if [ -n "$OWN_PREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$OWN_PREFIX"
  fi
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  if [ "$rc" = 0 ]; then rm -rf "$WORK"; else echo "left for inspection: $WORK" >&2; fi
  exit "$rc"
}
trap cleanup EXIT

# A display of the scenario's own: Xvfb takes the first free number itself, so scenarios that
# start together never pick the same one.
own_display() {
  local n i
  Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$WORK/display" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  for i in $(seq 1 200); do
    n=$(head -n 1 "$WORK/display" 2>/dev/null || true)
    [ -n "$n" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start ($WORK/xvfb.log)"
    sleep 0.05
  done
  [ -n "$n" ] || fail "Xvfb named no display"
  export DISPLAY=":$n"
  for i in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "the display $DISPLAY did not come up"
}

# A prefix of the scenario's own, copied from the run's: Wine's program images are shared as
# hard links (Wine only reads them), everything it writes (the registry, its ini files) is copied.
own_prefix() {
  local dest=$WORK/prefix f
  [ -f "$E2E_TEMPLATE/.nwready" ] || "$(dirname "${BASH_SOURCE[0]}")/../prefix.sh" "$E2E_TEMPLATE" \
    || fail "cannot boot the end-to-end prefix $E2E_TEMPLATE"
  cp -al "$E2E_TEMPLATE" "$dest" || fail "cannot copy the prefix $E2E_TEMPLATE"
  while IFS= read -r -d '' f; do
    cp -p --remove-destination "$E2E_TEMPLATE/${f#"$dest"/}" "$f" || fail "cannot copy $f"
  done < <(find "$dest" -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' \
             -o -iname '*.nls' -o -iname '*.ocx' -o -iname '*.acm' -o -iname '*.cpl' -o -iname '*.vxd' \
             -o -iname '*.tlb' -o -iname '*.ds' -o -iname '*.ttf' -o -iname '*.fon' \) -print0)
  OWN_PREFIX=$dest
  export WINEPREFIX=$dest
}

# The wall clock of everything Wine runs for the scenario stands an offset from the real one
# (0 unless moved, see move_clock); the monotonic clocks, and so the program's timers, are untouched.
CLOCK_OFFSET=0
export NUDGEWELL_CLOCK_OFFSET_FILE=$WORK/clock-offset
echo 0 >"$NUDGEWELL_CLOCK_OFFSET_FILE"
own_clock() {
  [ -f "$E2E_TEMPLATE.clock/lib/i386-linux-gnu/clockshift.so" ] || "$(dirname "${BASH_SOURCE[0]}")/../prefix.sh" "$E2E_TEMPLATE" \
    || fail "cannot build the clock mover"
  # shellcheck disable=SC2016  # $LIB is the loader's, not the shell's
  export LD_PRELOAD="$E2E_TEMPLATE.clock/\$LIB/clockshift.so${LD_PRELOAD:+ $LD_PRELOAD}"
}
# Moves the wall clock the program sees to SECONDS from the real one; a running program sees it
# within milliseconds, without a time-change message, as after a sleep or a change by hand.
move_clock() {  # move_clock SECONDS
  echo "$1" >"$NUDGEWELL_CLOCK_OFFSET_FILE.new" && mv "$NUDGEWELL_CLOCK_OFFSET_FILE.new" "$NUDGEWELL_CLOCK_OFFSET_FILE"
  CLOCK_OFFSET=$1
  log "the program's clock stands ${1}s from the real one: $(date -d "@$(program_now)" '+%F %T')"
}
# The time in seconds on the program's clock.
program_now() { echo $(($(date +%s) + CLOCK_OFFSET)); }

own_display
[ -n "${E2E_FRESH_PREFIX:-}" ] || own_prefix
own_clock
# The desktop covers the whole screen: Wine sizes its display to the last desktop made.
SIZE=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ && !done {print $2; done = 1}' || true)
[ -n "$SIZE" ] || SIZE=1024x768

make_folder() {
  mkdir -p "$FOLDER"
  cp "$DIST"/Nudgewell.exe "$DIST"/Perchlight.dll "$DIST"/Nudgewell.mdb "$DIST"/chimes.wav "$FOLDER"/
  MDB=$(winpath "$FOLDER/Nudgewell.mdb")
}

# The data of HKCU\...\Run\Reminder, empty when there is none.
run_value() {
  wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Reminder 2>/dev/null \
    | tr -d '\r' | sed -n 's/^ *Reminder *REG_SZ *//p' || true
}

# The Run value is the user's: keep what was there and put it back (Wine starts Run entries at
# every boot of the prefix, so as soon as the program has written it).
save_run_value() {
  SAVED_RUN=$(run_value)
  [ -n "$SAVED_RUN" ] || SAVED_RUN='<none>'
}
restore_run_value() {
  if [ "$SAVED_RUN" = '<none>' ]; then
    wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Reminder /f >/dev/null 2>&1 || true
  else
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Reminder /t REG_SZ /d "$SAVED_RUN" /f >/dev/null 2>&1 || true
  fi
}

# Starts the program in this scenario's desktop; the desktop comes up with the first start.
start_program() {
  wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops\\$DESK" /v EnableShell /t REG_DWORD /d 1 /f >/dev/null 2>&1 || true
  (cd "$FOLDER" && exec wine explorer "/desktop=$DESK,$SIZE" "$(winpath "$FOLDER/Nudgewell.exe")") &
  LAUNCHERS+=($!)
  LAST_LAUNCHER=$!
}

# Starts the program in a desktop of its own (or the one there already) and waits until its
# start is over: sets TODAY (the today's window's probe line), PID (recorded for the cleanup)
# and STARTUP (the invisible startup window's line), and puts the user's Run value back.
start_resident() {
  start_program
  wait_desktop
  TODAY=$(wait_window --title "Today's Reminders" --visible --timeout 60000)
  PID=$(field pid "$TODAY")
  PROGRAM_PIDS+=("$PID")
  STARTUP=$(wait_window --pid "$PID" --class "$FORM" --title Nudgewell --hidden --timeout 5000)
  # Wine starts Run entries at every boot of the prefix: put the user's value back at once.
  restore_run_value
}

# Closes the program from outside: its icon goes, and the program's own process ends (not only
# the launcher, which may have returned long before).
close_resident() {
  probe close "$(hwnd_of "$STARTUP")" >/dev/null || fail "cannot ask the program to close"
  probe wait-icon --gone --timeout 15000 >/dev/null || fail "the icon stayed"
  wait_exit "$PID" 15000 || fail "the program did not end"
}

# The desktop's X window, for xdotool: its coordinates are the Wine desktop's.
wait_desktop() {
  local i
  for i in $(seq 1 300); do
    DESKXID=$(xdotool search --name "^$DESK - Wine desktop\$" 2>/dev/null | head -n 1 || true)
    [ -n "$DESKXID" ] && return 0
    sleep 0.1
  done
  fail "the Wine desktop $DESK did not come up"
}

# Prints the first WINDOW line matching the filter, waiting for it.
wait_window() {
  local out
  out=$(probe wait "$@" | tr -d '\r') || fail "no window matching: $*"
  echo "$out" | grep '^WINDOW' | head -n 1
}
field() {  # field NAME LINE: the value of NAME=... in a probe line
  echo "$2" | tr ' ' '\n' | sed -n "s/^$1=//p" | head -n 1
}
hwnd_of() { echo "$1" | awk '{print $2}'; }
center_of() {  # center of rect=l,t,r,b
  local r; r=$(field rect "$1")
  IFS=, read -r l t rr b <<<"$r"
  echo "$(((l + rr) / 2)) $(((t + b) / 2))"
}

# The middle of the part of a control that its window really shows (a control can reach past
# the window's bottom edge).
visible_center() {  # visible_center CONTROL_LINE WINDOW_LINE
  local l t r b wl wt wr wb
  IFS=, read -r l t r b <<<"$(field rect "$1")"
  IFS=, read -r wl wt wr wb <<<"$(field rect "$2")"
  wb=$((wb - 4)) wr=$((wr - 4))
  [ "$l" -lt "$wl" ] && l=$wl
  [ "$t" -lt "$wt" ] && t=$wt
  [ "$r" -gt "$wr" ] && r=$wr
  [ "$b" -gt "$wb" ] && b=$wb
  [ "$r" -gt "$l" ] && [ "$b" -gt "$t" ] || fail "the control lies outside its window"
  echo "$(((l + r) / 2)) $(((t + b) / 2))"
}

# A real double-click where the user would make it.
double_click_at() {
  xdotool mousemove --window "$DESKXID" "$1" "$2"
  sleep 0.2  # lets the move arrive before the buttons, as a hand would
  xdotool click --repeat 2 --delay 80 1
}
click_at() {
  xdotool mousemove --window "$DESKXID" "$1" "$2"
  sleep 0.2
  xdotool click 1
}

icon_center() {
  local out
  out=$(probe wait-icon --timeout 30000 | tr -d '\r') || fail "the icon did not appear in the notification area"
  echo "$out" | sed -n 's/^ICON .*center=\([0-9]*\),\([0-9]*\).*/\1 \2/p'
}

# The child of a window whose class and text match.
child_of() {  # child_of HWND CLASS TEXT
  probe children "$1" | tr -d '\r' | awk -v c="class=$2" -v t="text=$3" 'index($0, c) && index($0, t) {print; exit}'
}

list_rows() {  # number of rows of a list view
  probe listview "$1" | tr -d '\r' | sed -n 's/^ROWS //p'
}
# The list rows (tab-separated cells after the flags), one a line.
rows_of() { probe listview "$1" | tr -d '\r' | grep '^ROW ' || true; }
# The index (from 0) of the first list row whose first cell starts with the text.
row_index() {
  rows_of "$1" | awk -F'\t' -v t="$2" 'index($2, t) == 1 { print NR - 1; exit }'
}
the_list_of() { hwnd_of "$(probe children "$1" | tr -d '\r' | grep 'class=SysListView32' | head -n 1)"; }

# Ticks a list row's check box with a click, and waits until the list shows it ticked.
tick_row() {  # tick_row LIST INDEX
  local item x y
  item=$(probe itemrect "$1" "$2" | tr -d '\r') || fail "cannot find row $2"
  read -r x y < <(echo "$item" | sed -n 's/.*check=\([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
  click_at "$x" "$y"
  for _ in $(seq 1 50); do
    rows_of "$1" | sed -n "$(($2 + 1))p" | grep -q 'checked=1' && return 0
    sleep 0.1
  done
  fail "the click did not tick the row"
}

# Clicks "Delete Checked" and prints the probe line of the question it asks.
ask_delete_checked() {  # ask_delete_checked MANAGER_LINE
  local delete x y
  delete=$(child_of "$(hwnd_of "$1")" Button "Delete Checked")
  [ -n "$delete" ] || fail "no Delete Checked button"
  read -r x y < <(visible_center "$delete" "$1")
  click_at "$x" "$y"
  probe wait --pid "$PID" --class '#32770' --visible --timeout 15000 | tr -d '\r' | grep '^WINDOW' | head -n 1 \
    || fail "Delete Checked asked nothing"
}

# Saves a reminder on the manager's "Add New" tab: a click on the tab, the date and the time
# put into the pickers, the message typed into its box, a click on "Save Reminder".
add_in_manager() {  # add_in_manager MANAGER_LINE 'YYYY-MM-DD HH:MM' MESSAGE
  local manager=$1 hwnd tab pickers text save x y
  hwnd=$(hwnd_of "$manager")
  tab=$(probe children "$hwnd" | tr -d '\r' | grep 'class=SysTabControl32' | head -n 1)
  read -r x y < <(probe tabrect "$(hwnd_of "$tab")" 1 | tr -d '\r' | sed -n 's/.*center=\([0-9]*\),\([0-9]*\).*/\1 \2/p')
  click_at "$x" "$y"
  pickers=$(probe children "$hwnd" | tr -d '\r' | grep 'class=SysDateTimePick32')
  probe setpicker "$(hwnd_of "$(echo "$pickers" | sed -n 1p)")" "$2" || fail "cannot set the date"
  probe setpicker "$(hwnd_of "$(echo "$pickers" | sed -n 2p)")" "$2" || fail "cannot set the time"
  text=$(probe children "$hwnd" | tr -d '\r' | grep 'class=Edit' | grep 'visible=1' | head -n 1)
  read -r x y < <(visible_center "$text" "$manager")
  click_at "$x" "$y"
  xdotool type --delay 30 "$3"
  save=$(child_of "$hwnd" Button "Save Reminder")
  [ -n "$save" ] || fail "no Save Reminder button"
  read -r x y < <(visible_center "$save" "$manager")
  click_at "$x" "$y"
}

# Waits until the tray icon's tooltip, as the notification area keeps it, is exactly the text.
wait_tip() {  # wait_tip TEXT [TIMEOUT_MS]
  probe wait-tip "$1" --timeout "${2:-15000}" >/dev/null && return 0
  fail "the tooltip is not '$1' but: $(probe tray-tips | tr -d '\r' | tr '\n' ' ')"
}

# The database needs no desktop: this works before the program has started one.
sql() { wine "$PROBE" sql "$MDB" "$1" | tr -d '\r'; }

# A day as the alert and the lists write it ("Monday, January 4, 2027").
long_date() { LC_ALL=C date -d "$1" '+%A, %B %-d, %Y'; }
# A stored time (HHMM) as the lists and the alert write it: 12-hour clock, AM or PM.
clock_text() {  # clock_text HHMM
  local h=$((10#${1:0:2})) m=${1:2:2} half=AM
  [ "$h" -ge 12 ] && half=PM
  printf '%02d:%s %s' "$(((h + 11) % 12 + 1))" "$m" "$half"
}
# The text of a probe line: its last field, spaces and all.
text_of() { echo "$1" | sed -n 's/.* text=//p'; }

# Whether a top-level window matches the filter. A probe that cannot look fails the scenario
# rather than answer "no such window".
has_window() {
  local out
  out=$(probe windows "$@") || fail "the probe could not list windows ($*)"
  printf '%s\n' "$out" | tr -d '\r' | grep -q '^WINDOW'
}

# Whether a window matching the filter comes up within the timeout. A probe that cannot look
# fails the scenario rather than answer "none came".
window_comes() {  # window_comes TIMEOUT_MS FILTER...
  local timeout=$1 rc=0
  shift
  probe wait "$@" --timeout "$timeout" >/dev/null 2>&1 || rc=$?
  case $rc in
    0 | 1) return "$rc" ;;
    *) fail "the probe could not look for windows ($*, code $rc)" ;;
  esac
}

# Waits until a process (its Windows id) has ended: true when it has, false when it still runs
# after the timeout. A probe that cannot watch it fails the scenario.
wait_exit() {  # wait_exit PID TIMEOUT_MS
  local rc=0
  probe wait-exit "$1" --timeout "$2" >/dev/null || rc=$?
  case $rc in
    0 | 1) return "$rc" ;;
    *) fail "the probe could not watch process $1 (code $rc)" ;;
  esac
}
