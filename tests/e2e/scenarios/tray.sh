#!/usr/bin/env bash
# The notification-area icon as the user meets it: it appears with its tooltip; a double-click
# opens the manager window, a second one only brings it up; after "Hide Me" a double-click
# loads it afresh; a second start is refused and leaves the first alone; with no window of the
# program open, the icon's menu takes Escape, the arrows, Enter and the access keys; closing the
# program takes the icon away.
#   tray.sh PROBE.exe DIST
set -euo pipefail
SCENARIO=tray PROBE=$1 DIST=$2
. "$(dirname "$0")/lib.sh"

make_folder
save_run_value
start_program
wait_desktop

log "waiting for the start to finish (today's reminders window)"
today=$(wait_window --title "Today's Reminders" --visible --timeout 60000)
PID=$(field pid "$today")
PROGRAM_PIDS+=("$PID")
startup=$(wait_window --pid "$PID" --class "$FORM" --title Nudgewell --hidden --timeout 5000)
has_window --pid "$PID" --class "$FORM" --title Nudgewell --visible && fail "the startup window is visible"

log "the Run value names the program in quotes"
expected="\"$(winpath "$FOLDER/Nudgewell.exe")\""
written=$(run_value)
restore_run_value
[ "$written" = "$expected" ] || fail "Run value is '$written', expected $expected"

log "the icon and its tooltip"
read -r IX IY < <(icon_center)
[ -n "$IX" ] || fail "no icon position"
xdotool mousemove --window "$DESKXID" "$IX" "$IY"
tip=$(wait_window --class tooltips_class32 --visible --title "$NOTHING_DUE_TIP" --timeout 15000)
log "tooltip: $(field text "$tip")"

log "double-click opens the manager window"
double_click_at "$IX" "$IY"
manager=$(wait_window --pid "$PID" --class "$FORM" --title Nudgewell --visible --timeout 15000)
MANAGER=$(hwnd_of "$manager")
list=$(probe children "$MANAGER" | tr -d '\r' | grep 'class=SysListView32' | head -n 1)
LIST=$(hwnd_of "$list")
rows=$(list_rows "$LIST")
log "manager list has $rows rows"

# A reminder that only a fresh list can show.
today_iso=$(date +%F)
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values ('$today_iso', '2359', 'added behind the window', '0', 'A')" >/dev/null
log "second double-click brings the window up without reloading it"
# Another window in front first, so that "brought up" can be seen.
probe activate "$(hwnd_of "$today")" >/dev/null || true
probe wait-foreground "$(hwnd_of "$today")" --timeout 5000 >/dev/null || fail "cannot bring another window to the front"
double_click_at "$IX" "$IY"
probe wait-foreground "$MANAGER" --timeout 15000 >/dev/null || fail "the manager window did not come to the front"
[ "$(list_rows "$LIST")" = "$rows" ] || fail "the second double-click reloaded the list"
n=$(probe windows --pid "$PID" --class "$FORM" --title Nudgewell --visible | tr -d '\r' | grep -c '^WINDOW' || true)
[ "$n" = 1 ] || fail "$n manager windows"

log "Hide Me, then a double-click loads the window afresh"
hide=$(child_of "$MANAGER" Button "Hide Me")
[ -n "$hide" ] || fail "no Hide Me button"
read -r HX HY < <(visible_center "$hide" "$manager")
click_at "$HX" "$HY"
probe wait --pid "$PID" --class "$FORM" --title Nudgewell --visible --gone --timeout 15000 >/dev/null || fail "Hide Me left the window up"
double_click_at "$IX" "$IY"
manager=$(wait_window --pid "$PID" --class "$FORM" --title Nudgewell --visible --timeout 15000)
MANAGER=$(hwnd_of "$manager")
LIST=$(hwnd_of "$(probe children "$MANAGER" | tr -d '\r' | grep 'class=SysListView32' | head -n 1)")
[ "$(list_rows "$LIST")" = $((rows + 1)) ] || fail "the reopened list does not show the new reminder"

log "a second start is refused"
before=$(sql "select rm_pk, rm_status from reminder_master order by rm_pk")
run_before=$(run_value)
start_program
box=$(probe wait --class '#32770' --contains "$ALREADY" --visible --timeout 30000 | tr -d '\r' | grep '^WINDOW' | head -n 1) \
  || fail "no message from the second start"
SECOND_PID=$(field pid "$box")
[ "$SECOND_PID" != "$PID" ] || fail "the message came from the running instance"
PROGRAM_PIDS+=("$SECOND_PID")
[ "$(field text "$box")" = Nudgewell ] || fail "message title is '$(field text "$box")'"
child_of "$(hwnd_of "$box")" Static "$ALREADY" | grep -q . || fail "message text differs"
ok=$(child_of "$(hwnd_of "$box")" Button OK)
read -r OX OY < <(center_of "$ok")
click_at "$OX" "$OY"
# The launcher of a second start returns at once when the desktop is there already: what must
# end is the program's own second process.
wait_exit "$SECOND_PID" 15000 || fail "the second instance did not end"
has_window --pid "$SECOND_PID" && fail "the second instance left windows"
[ "$(sql "select rm_pk, rm_status from reminder_master order by rm_pk")" = "$before" ] || fail "the table changed"
[ "$(run_value)" = "$run_before" ] \
  || fail "the Run value changed"
has_window --pid "$PID" --class "$FORM" --title Nudgewell --visible || fail "the first instance lost its window"
wait_exit "$PID" 0 && fail "the first instance ended"
probe tray | tr -d '\r' | grep -q '^ICON' || fail "the icon went with the second start"

log "with no window of the program open, the icon's menu takes the keys"
probe close "$(hwnd_of "$today")" >/dev/null
probe close "$MANAGER" >/dev/null
probe wait --pid "$PID" --visible --gone --timeout 15000 >/dev/null || fail "the program's windows did not close"
# Each case: the keys typed into the menu, then the window they open ("-" for none) and, for
# the manager, whether it shows its list or the Add New tab's message box.
CASES=(
  "Escape|-|"
  "s Escape Escape|-|"
  "Down Down Down Return Escape Escape|-|"
  "Down Down Down Up Return|Today's Reminders|"
  "a|Nudgewell|Add New"
  "Return|Nudgewell|list"
)
for c in "${CASES[@]}"; do
  IFS='|' read -r keys title shows <<<"$c"
  log "keys: $keys"
  has_window --pid "$PID" --visible && fail "a window of the program is open before '$keys'"
  xdotool mousemove --window "$DESKXID" "$IX" "$IY"
  sleep 0.2
  xdotool click 3
  window_comes 10000 --pid "$PID" --class '#32768' --visible || fail "no menu after a right click on the icon"
  sleep 0.3  # the menu's own loop takes the keys once it is up
  # shellcheck disable=SC2086
  xdotool key --delay 100 $keys
  probe wait --pid "$PID" --class '#32768' --visible --gone --timeout 10000 >/dev/null \
    || fail "the menu is still up after '$keys': it took no keys"
  if [ "$title" = - ]; then
    window_comes 2000 --pid "$PID" --class "$FORM" --visible && fail "'$keys' opened a window"
    continue
  fi
  opened=$(wait_window --pid "$PID" --class "$FORM" --title "$title" --visible --timeout 15000)
  case $shows in
    list) probe children "$(hwnd_of "$opened")" | tr -d '\r' | grep 'class=SysListView32' | grep -q 'visible=1' \
            || fail "'$keys' did not open the manager on its list" ;;
    "Add New") probe children "$(hwnd_of "$opened")" | tr -d '\r' | grep 'class=SysListView32' | grep -q 'visible=0' \
            || fail "'$keys' did not open the manager on its Add New tab" ;;
  esac
  probe close "$(hwnd_of "$opened")" >/dev/null
  probe wait --pid "$PID" --visible --gone --timeout 15000 >/dev/null || fail "the window '$keys' opened did not close"
done

log "closing the program removes the icon"
probe close "$(hwnd_of "$startup")" >/dev/null
probe wait-icon --gone --timeout 15000 >/dev/null || fail "the icon stayed after the program was closed"
wait_exit "$PID" 15000 || fail "the program did not end"
log "PASS"
