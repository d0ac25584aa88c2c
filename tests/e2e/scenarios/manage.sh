#!/usr/bin/env bash
# The user's work on stored reminders in the running program: the today's window lists today's
# reminders in time order at the start; in the manager window a double-click on a row opens
# the edit window, whose save changes that reminder; ticking a row and "Delete Checked"
# (answered Yes) deletes it, and only it.
#   manage.sh PROBE.exe DIST
set -euo pipefail
SCENARIO=manage PROBE=$1 DIST=$2
. "$(dirname "$0")/lib.sh"

# The 12-hour text the lists show for a stored time ("1315" is "01:15 PM", "1200" "12:00 PM",
# "0005" "12:05 AM").
shown_time() {
  local h=$((10#${1:0:2})) m=${1:2:2} suffix=AM
  if [ "$h" -gt 11 ]; then h=$((h - 12)); suffix=PM; fi
  if [ "$h" = 0 ]; then h=12; fi
  printf '%02d:%s %s' "$h" "$m" "$suffix"
}

make_folder
# Times far from now, so that no tick finds them due while the scenario runs, and still to come
# today: the edit window does not save a one-time reminder for a time gone by today. Late in the
# day the program's clock is set back to the morning, so that such times exist.
real_hour=$((10#$(date +%H)))
[ "$real_hour" -ge 17 ] && move_clock $(( -(real_hour - 10) * 3600 ))
NOW_S=$(program_now)
hour=$((10#$(date -d "@$NOW_S" +%H) + 6))
T1=$(printf '%02d15' "$hour")
T2=$(printf '%02d45' "$hour")
DAY=$(date -d "@$NOW_S" +%F)
TOMORROW=$(date -d "$DAY + 1 day" +%F)
MILK="Buy milk $$"
PLUMBER="Call the plumber about the tap $$"
DENTIST="Dentist $$"
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values ('$DAY', '$T2', '$PLUMBER', '0', 'A')" >/dev/null
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values ('$DAY', '$T1', '$MILK', '0', 'A')" >/dev/null
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values ('$TOMORROW', '$T1', '$DENTIST', '0', 'A')" >/dev/null
MILK_PK=$(sql "select rm_pk from reminder_master where rm_text = '$MILK'")
PLUMBER_PK=$(sql "select rm_pk from reminder_master where rm_text = '$PLUMBER'")
[ -n "$MILK_PK" ] && [ -n "$PLUMBER_PK" ] || fail "the reminders were not stored"

save_run_value
start_resident

log "the today's window lists today's two reminders, earlier time first"
TODAY_LIST=$(the_list_of "$(hwnd_of "$TODAY")")
[ -n "$TODAY_LIST" ] || fail "no list in the today's window"
listed=$(rows_of "$TODAY_LIST" | cut -f2-3)
expected=$(printf '%s...\t%s\n%s...\t%s' "$MILK" "$(shown_time "$T1")" "${PLUMBER:0:25}" "$(shown_time "$T2")")
log "today's list: $(echo "$listed" | tr '\t\n' '|;')"
[ "$listed" = "$expected" ] || fail "the today's list shows '$listed', expected '$expected'"

log "the manager window lists all three"
read -r IX IY < <(icon_center)
double_click_at "$IX" "$IY"
manager=$(wait_window --pid "$PID" --class "$FORM" --title Nudgewell --visible --timeout 15000)
MANAGER=$(hwnd_of "$manager")
LIST=$(the_list_of "$MANAGER")
[ "$(list_rows "$LIST")" = 3 ] || fail "the manager list has $(list_rows "$LIST") rows"

log "a double-click on a row opens the edit window on it"
i=$(row_index "$LIST" "$MILK")
[ -n "$i" ] || fail "no row for '$MILK'"
item=$(probe itemrect "$LIST" "$i" | tr -d '\r') || fail "cannot find row $i"
read -r RX RY < <(echo "$item" | sed -n 's/.*center=\([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
double_click_at "$RX" "$RY"
EDIT=
for _ in $(seq 1 150); do
  EDIT=$(probe windows --pid "$PID" --class "$FORM" --title Nudgewell --visible | tr -d '\r' \
    | awk -v m="$MANAGER" '/^WINDOW/ && $2 != m { print $2; exit }')
  [ -n "$EDIT" ] && break
  sleep 0.1
done
[ -n "$EDIT" ] || fail "the edit window did not open"
edit_line=$(probe windows --pid "$PID" --class "$FORM" --title Nudgewell --visible | tr -d '\r' | awk -v e="$EDIT" '$2 == e')
text=$(probe children "$EDIT" | tr -d '\r' | grep 'class=Edit' | grep 'visible=1' | head -n 1)
shown=$(echo "$text" | sed 's/.* text=//')
[ "$shown" = "$MILK" ] || fail "the edit window shows '$shown'"

log "the edit window's save changes that reminder"
read -r EX EY < <(visible_center "$text" "$edit_line")
click_at "$EX" "$EY"
xdotool key --delay 50 End
xdotool type --delay 30 " and eggs"
save=$(child_of "$EDIT" Button "Save Reminder")
[ -n "$save" ] || fail "no Save Reminder button in the edit window"
read -r SX SY < <(visible_center "$save" "$edit_line")
click_at "$SX" "$SY"
for _ in $(seq 1 100); do
  [ "$(sql "select rm_text from reminder_master where rm_pk = $MILK_PK")" = "$MILK and eggs" ] && break
  sleep 0.1
done
stored=$(sql "select rm_text, rm_date, rm_time, rm_status from reminder_master where rm_pk = $MILK_PK")
[ "$stored" = "$MILK and eggs	$DAY	$T1	A" ] || fail "the edited reminder is stored as '$stored'"
n=$(probe windows --pid "$PID" --class "$FORM" --title Nudgewell --visible | tr -d '\r' | grep -c '^WINDOW' || true)
[ "$n" = 1 ] || fail "$n windows titled Nudgewell after the save (the edit window stayed?)"
MILK_ROW="${MILK} and eggs"
[ -n "$(row_index "$LIST" "${MILK_ROW:0:20}...")" ] || fail "the list does not show the changed text"
[ "$(sql "select count(*) from reminder_master")" = 3 ] || fail "the save added or removed rows"

log "ticking a row and Delete Checked deletes that reminder"
i=$(row_index "$LIST" "${PLUMBER:0:20}...")
[ -n "$i" ] || fail "no row for the plumber"
tick_row "$LIST" "$i"
[ "$(rows_of "$LIST" | grep -c 'checked=1')" = 1 ] || fail "more than one row is ticked"
# It asks first; a click on Yes answers.
box=$(ask_delete_checked "$manager")
child_of "$(hwnd_of "$box")" Static "Delete 1 checked reminder?" | grep -q . || fail "the question is not 'Delete 1 checked reminder?'"
yes=$(child_of "$(hwnd_of "$box")" Button '&Yes')
[ -n "$yes" ] || fail "the question has no Yes button"
read -r YX YY < <(center_of "$yes")
click_at "$YX" "$YY"
for _ in $(seq 1 100); do
  [ "$(list_rows "$LIST")" = 2 ] && break
  sleep 0.1
done
[ "$(list_rows "$LIST")" = 2 ] || fail "the list has $(list_rows "$LIST") rows after the delete"
[ -z "$(sql "select rm_pk from reminder_master where rm_pk = $PLUMBER_PK")" ] || fail "the ticked reminder is still stored"
[ "$(sql "select rm_text from reminder_master order by rm_pk" | tr '\n' '|')" = "$MILK and eggs|$DENTIST|" ] \
  || fail "the delete took more than the ticked row"

log "closing the program"
close_resident
log "PASS"
