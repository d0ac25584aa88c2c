#!/usr/bin/env bash
# Everyday use from outside, keyboard first: every time of day reads on the 12-hour clock in
# the today's window, the missed-reminders alert and the manager list; the icon's menu comes up
# on a real right click, closes on a click elsewhere and on Escape, and its items are reached
# with Enter, the arrows and the access keys; in the manager the keyboard starts on the first
# row, Space ticks the row Down went to, and Delete Checked asks in a real box (Enter is No,
# Y is Yes); Exit from the menu ends the program as a close from outside does.
#   everyday.sh PROBE.exe DIST
set -euo pipefail
SCENARIO=everyday PROBE=$1 DIST=$2
. "$(dirname "$0")/lib.sh"

SEP='\r\n---------------------------------\r\n'  # as the probe shows line breaks
rows_of() { probe listview "$1" | tr -d '\r' | grep '^ROW ' || true; }
the_list_of() { hwnd_of "$(probe children "$1" | tr -d '\r' | grep 'class=SysListView32' | head -n 1)"; }
menu_up() { has_window --pid "$PID" --class '#32768' --visible; }
wait_menu() { window_comes 10000 --pid "$PID" --class '#32768' --visible || fail "$1"; }
wait_menu_gone() {
  probe wait --pid "$PID" --class '#32768' --visible --gone --timeout 10000 >/dev/null || fail "$1"
}
right_click_icon() {
  xdotool mousemove --window "$DESKXID" "$IX" "$IY"
  sleep 0.2
  xdotool click 3
}

# Every time of day the 12-hour clock can get wrong, as stored and as the windows must show it.
TIMES=(0000 0005 1159 1200 1205 1230 2359)
SHOWN=('12:00 AM' '12:05 AM' '11:59 AM' '12:00 PM' '12:05 PM' '12:30 PM' '11:59 PM')

make_folder
save_run_value
DAY=$(date +%F) YESTERDAY=$(date -d yesterday +%F)
now_minute=$((10#$(date +%H) * 60 + 10#$(date +%M)))
# Yesterday's are missed and announced at the start. Today's are active, except a time that a
# tick of this scenario could reach (its minute from now to a few minutes on), which is stored
# disabled so it cannot fire: it is still in the manager list.
values=
for t in "${TIMES[@]}"; do
  minute=$((10#${t:0:2} * 60 + 10#${t:2:2}))
  ahead=$(((minute - now_minute + 1440) % 1440))
  status=A
  [ "$ahead" -le 6 ] && status=D
  values+="('$YESTERDAY', '$t', 'Missed $t', '0', 'A'), ('$DAY', '$t', 'Today $t', '0', '$status'),"
done
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values ${values%,}" >/dev/null
[ "$(sql "select count(*) from reminder_master")" = $((2 * ${#TIMES[@]})) ] || fail "the rows were not stored"

start_resident

log "the today's window shows its times on the 12-hour clock"
TODAY_LIST=$(the_list_of "$(hwnd_of "$TODAY")")
listed=$(rows_of "$TODAY_LIST" | cut -f2-3)
expected=
for i in "${!TIMES[@]}"; do
  [ "$(sql "select rm_status from reminder_master where rm_text = 'Today ${TIMES[$i]}'")" = A ] || continue
  expected+="Today ${TIMES[$i]}..."$'\t'"${SHOWN[$i]}"$'\n'
done
[ "$listed" = "${expected%$'\n'}" ] || fail "the today's list shows '$listed', expected '${expected%$'\n'}'"

log "the alert's missed lines too, in the order of the day"
alert=$(wait_window --pid "$PID" --class "$FORM" --untitled --visible --contains "Missed: " --timeout 15000)
ALERT=$(hwnd_of "$alert")
shown=$(text_of "$(probe children "$ALERT" | tr -d '\r' | grep 'class=Edit' | head -n 1)")
expected=
for i in "${!TIMES[@]}"; do
  [ -n "$expected" ] && expected+=$SEP
  expected+="Missed: $(long_date "$YESTERDAY"), ${SHOWN[$i]}\\r\\nMissed ${TIMES[$i]}"
done
[ "$shown" = "$expected" ] || fail "the alert says '$shown', expected '$expected'"
ok=$(child_of "$ALERT" Static OK)
read -r OX OY < <(visible_center "$ok" "$alert")
click_at "$OX" "$OY"
probe wait --pid "$PID" --class "$FORM" --untitled --visible --gone --timeout 15000 >/dev/null || fail "OK did not close the alert"

read -r IX IY < <(icon_center)

log "a right click opens the icon's menu; a click elsewhere closes it"
right_click_icon
wait_menu "no menu after a right click on the icon"
click_at 40 40
wait_menu_gone "a click elsewhere left the menu up"
has_window --pid "$PID" --class "$FORM" --title Nudgewell --visible && fail "the click elsewhere chose something"

log "Escape closes it and chooses nothing"
right_click_icon
wait_menu "no menu after the second right click"
xdotool key Escape
wait_menu_gone "Escape left the menu up"
has_window --pid "$PID" --class "$FORM" --title Nudgewell --visible && fail "Escape chose something"

log "Enter chooses the default, Open Nudgewell: the manager on its list"
right_click_icon
wait_menu "no menu for Enter"
xdotool key Return
manager=$(wait_window --pid "$PID" --class "$FORM" --title Nudgewell --visible --timeout 15000)
MANAGER=$(hwnd_of "$manager")
LIST=$(the_list_of "$MANAGER")
probe children "$MANAGER" | tr -d '\r' | grep 'class=SysListView32' | grep -q 'visible=1' \
  || fail "the manager did not open on its list"

log "the manager list shows every time on the 12-hour clock"
for i in "${!TIMES[@]}"; do
  for kind in Today Missed; do
    cell=$(rows_of "$LIST" | awk -F'\t' -v t="$kind ${TIMES[$i]}..." '$2 == t { print $4; exit }')
    [ "$cell" = "${SHOWN[$i]}" ] || fail "the manager shows $kind ${TIMES[$i]} at '$cell', expected '${SHOWN[$i]}'"
  done
done

log "the keyboard in the list: Tab in, the first row has the focus; Down, Space ticks row 2"
rows_of "$LIST" | sed -n 1p | grep -q 'selected=1' || fail "after the fill row 1 is not selected"
# From Refresh, where the manager opens: Delete Checked, Hide Me, the tab strip, the list.
xdotool key --delay 100 Tab Tab Tab Tab Down space
for _ in $(seq 1 50); do
  rows_of "$LIST" | sed -n 2p | grep -q 'checked=1' && break
  sleep 0.1
done
ticks=$(rows_of "$LIST" | awk '/checked=1/ { print NR }' | tr '\n' ' ')
[ "$ticks" = "2 " ] || fail "the ticked rows are '$ticks', expected row 2 alone"
TICKED=$(rows_of "$LIST" | sed -n 2p | cut -f2)
TICKED_PK=$(sql "select rm_pk from reminder_master where rm_text = '${TICKED%...}'")
[ -n "$TICKED_PK" ] || fail "no stored reminder for row 2 ('$TICKED')"
before=$(sql "select count(*) from reminder_master")

log "Delete Checked asks; Enter is No and deletes nothing"
# Round from the list: Refresh, then Delete Checked.
xdotool key --delay 100 Tab Tab Return
box=$(probe wait --pid "$PID" --class '#32770' --visible --timeout 15000 | tr -d '\r' | grep '^WINDOW' | head -n 1) \
  || fail "Delete Checked asked nothing"
child_of "$(hwnd_of "$box")" Static "Delete 1 checked reminder?" | grep -q . || fail "the question is not 'Delete 1 checked reminder?'"
xdotool key Return
probe wait --pid "$PID" --class '#32770' --visible --gone --timeout 15000 >/dev/null || fail "Enter left the question up"
[ "$(sql "select count(*) from reminder_master")" = "$before" ] || fail "No deleted something"
rows_of "$LIST" | sed -n 2p | grep -q 'checked=1' || fail "No took the tick away"

log "Y is Yes: exactly the ticked reminder goes"
xdotool key Return  # the focus is back on Delete Checked
probe wait --pid "$PID" --class '#32770' --visible --timeout 15000 >/dev/null || fail "the second Delete Checked asked nothing"
xdotool key y
for _ in $(seq 1 100); do
  [ "$(sql "select count(*) from reminder_master")" = $((before - 1)) ] && break
  sleep 0.1
done
[ "$(sql "select count(*) from reminder_master")" = $((before - 1)) ] || fail "Yes did not delete one reminder"
[ -z "$(sql "select rm_pk from reminder_master where rm_pk = $TICKED_PK")" ] || fail "the ticked reminder is still stored"
rows_of "$LIST" | grep -qF $'\t'"$TICKED"$'\t' && fail "the list still shows the deleted reminder"
rows_of "$LIST" | sed -n 2p | grep -q 'selected=1' || fail "after the delete the row in its place is not selected"

log "the manager's border dragged out: the list grows, the buttons keep to the corner"
manager_line() { probe windows --pid "$PID" --class "$FORM" --title Nudgewell --visible | tr -d '\r' | grep "^WINDOW $MANAGER "; }
rect_size() { IFS=, read -r l t r b <<<"$(field rect "$1")"; echo "$((r - l)) $((b - t))"; }
drag_corner() {  # drag_corner DX DY: the window's bottom-right corner, by a real drag
  local l t r b
  IFS=, read -r l t r b <<<"$(field rect "$(manager_line)")"
  xdotool mousemove --window "$DESKXID" $((r - 2)) $((b - 2))
  sleep 0.3
  xdotool mousedown 1
  sleep 0.2
  xdotool mousemove --window "$DESKXID" $((r - 2 + $1 / 2)) $((b - 2 + $2 / 2))
  sleep 0.2
  xdotool mousemove --window "$DESKXID" $((r - 2 + $1)) $((b - 2 + $2))
  sleep 0.3
  xdotool mouseup 1
  sleep 0.5
}
read -r W0 H0 < <(rect_size "$(manager_line)")
read -r LW0 LH0 < <(rect_size "$(probe children "$MANAGER" | tr -d '\r' | grep 'class=SysListView32' | head -n 1)")
drag_corner 200 150
read -r W1 H1 < <(rect_size "$(manager_line)")
[ "$W1" -gt "$W0" ] && [ "$H1" -gt "$H0" ] || fail "the drag did not enlarge the manager (${W0}x$H0 -> ${W1}x$H1)"
read -r LW1 LH1 < <(rect_size "$(probe children "$MANAGER" | tr -d '\r' | grep 'class=SysListView32' | head -n 1)")
[ $((LW1 - LW0)) = $((W1 - W0)) ] && [ $((LH1 - LH0)) = $((H1 - H0)) ] \
  || fail "the list grew by $((LW1 - LW0))x$((LH1 - LH0)), the window by $((W1 - W0))x$((H1 - H0))"
hide_in_corner() {  # Hide Me's distance from the window's bottom-right corner
  local l t r b wl wt wr wb
  IFS=, read -r l t r b <<<"$(field rect "$(child_of "$MANAGER" Button "Hide Me")")"
  IFS=, read -r wl wt wr wb <<<"$(field rect "$(manager_line)")"
  echo "$((wr - r)) $((wb - b))"
}
corner=$(hide_in_corner)
log "the drag back past the designed size stops at it, and Hide Me stays in its corner"
drag_corner -400 -300
read -r W2 H2 < <(rect_size "$(manager_line)")
[ "$W2" = "$W0" ] && [ "$H2" = "$H0" ] || fail "the manager went to ${W2}x$H2, its designed size is ${W0}x$H0"
[ "$(hide_in_corner)" = "$corner" ] || fail "Hide Me moved from its corner ($corner -> $(hide_in_corner))"
read -r LW2 LH2 < <(rect_size "$(probe children "$MANAGER" | tr -d '\r' | grep 'class=SysListView32' | head -n 1)")
[ "$LW2 $LH2" = "$LW0 $LH0" ] || fail "the list is ${LW2}x$LH2 at the designed size, was ${LW0}x$LH0"

log "the access key A: the manager on its Add New tab"
probe activate "$(hwnd_of "$TODAY")" >/dev/null || true
right_click_icon
wait_menu "no menu for A"
xdotool key a
for _ in $(seq 1 100); do
  probe children "$MANAGER" | tr -d '\r' | grep 'class=SysListView32' | grep -q 'visible=0' && break
  sleep 0.1
done
probe children "$MANAGER" | tr -d '\r' | grep 'class=SysListView32' | grep -q 'visible=0' \
  || fail "Add a Reminder... left the list in front"
probe children "$MANAGER" | tr -d '\r' | grep 'class=Edit' | grep -q 'visible=1' \
  || fail "Add a Reminder... did not show the message box of the Add New tab"
probe wait-foreground "$MANAGER" --timeout 15000 >/dev/null || fail "the manager did not come to the front"

log "Down twice and Enter: Today's Reminders comes back after it was closed"
probe close "$(hwnd_of "$TODAY")" >/dev/null
probe wait --pid "$PID" --title "Today's Reminders" --visible --gone --timeout 15000 >/dev/null \
  || fail "the today's window did not close"
right_click_icon
wait_menu "no menu for Today's Reminders"
xdotool key --delay 100 Down Down Return
TODAY=$(wait_window --pid "$PID" --title "Today's Reminders" --visible --timeout 15000)
[ -n "$(rows_of "$(the_list_of "$(hwnd_of "$TODAY")")")" ] || fail "the reopened today's window lists nothing"

log "X, Exit Nudgewell: the icon goes, the program ends, the reminders stay"
stored=$(sql "select * from reminder_master order by rm_pk")
right_click_icon
wait_menu "no menu for Exit"
xdotool key x
probe wait-icon --gone --timeout 15000 >/dev/null || fail "the icon stayed after Exit"
wait_exit "$PID" 15000 || fail "the program did not end after Exit"
[ "$(sql "select * from reminder_master order by rm_pk")" = "$stored" ] || fail "Exit changed the reminders"
log "PASS"
