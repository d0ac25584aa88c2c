#!/usr/bin/env bash
# The tray icon's tooltip says what is due next today, read back from the notification area
# after each change: at the start, after a delete in the manager window, after a save on its
# "Add New" tab, and after the tick that fires the reminder saved; a reminder in other scripts
# than Latin shows there as it was stored.
#   tooltip.sh PROBE.exe DIST
set -euo pipefail
SCENARIO=tooltip PROBE=$1 DIST=$2
. "$(dirname "$0")/lib.sh"

# The reminders below are due at the day's last minutes, and the one saved comes before them:
# a start in the day's last minutes waits for the next day.
while [ "$(date +%H%M)" -ge 2354 ]; do
  log "waiting for the next day"
  sleep 10
done

make_folder
DAY=$(date +%F)
TOMORROW=$(date -d tomorrow +%F)
LOCK="Lock the door $$"
# Two lines, and longer than the tooltip takes.
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values
     ('$DAY', '2358', 'Pay the electricity bill' || char(13) || char(10) || 'and the water bill $$', '0', 'A'),
     ('$DAY', '2359', '$LOCK', '0', 'A'),
     ('$TOMORROW', '2357', 'Tomorrow $$', '0', 'A')" >/dev/null
BILL_PK=$(sql "select rm_pk from reminder_master where rm_time = '2358'")
[ -n "$BILL_PK" ] || fail "the reminders were not stored"

save_run_value
start_resident

log "at the start: the next one today, its lines joined and cut to the tooltip's 63 characters"
wait_tip "Nudgewell: next 11:58 PM Pay the electricity bill and the wa..."

log "deleting it in the manager window: the one after it is next"
read -r IX IY < <(icon_center)
double_click_at "$IX" "$IY"
manager=$(wait_window --pid "$PID" --class "$FORM" --title Nudgewell --visible --timeout 15000)
MANAGER=$(hwnd_of "$manager")
LIST=$(the_list_of "$MANAGER")
i=$(row_index "$LIST" "Pay the electricity")
[ -n "$i" ] || fail "no row for the bill"
tick_row "$LIST" "$i"
box=$(ask_delete_checked "$manager")
yes=$(child_of "$(hwnd_of "$box")" Button '&Yes')
[ -n "$yes" ] || fail "the question has no Yes button"
read -r YX YY < <(center_of "$yes")
# Early in a minute, so that what changes the tooltip within ten seconds is the delete, not the
# next minute's tick.
until [ "$((10#$(date +%S)))" -lt 45 ]; do sleep 1; done
click_at "$YX" "$YY"
wait_tip "Nudgewell: next 11:59 PM $LOCK" 10000
[ -z "$(sql "select rm_pk from reminder_master where rm_pk = $BILL_PK")" ] || fail "the reminder is still stored"

log "saving one on the Add New tab, due before it: the new one is next"
# Late in a minute, the one after: the tooltip must be read before the reminder fires.
ahead='+1 minute'
[ "$((10#$(date +%S)))" -lt 40 ] || ahead='+2 minutes'
due=$(date -d "$ahead" '+%F %H:%M')
SOON="Soon $$"
add_in_manager "$manager" "$due" "$SOON"
wait_tip "Nudgewell: next $(LC_ALL=C date -d "$due" '+%I:%M %p') $SOON"

log "the tick that fires it: the one after it is next again"
wait_window --pid "$PID" --class "$FORM" --untitled --visible --contains "$SOON" --timeout 190000 >/dev/null
wait_tip "Nudgewell: next 11:59 PM $LOCK"

log "a reminder in other scripts: the tooltip shows it as it was stored"
alert=$(wait_window --pid "$PID" --class "$FORM" --untitled --visible --contains "$SOON" --timeout 5000)
ok=$(child_of "$(hwnd_of "$alert")" Static OK)
read -r OX OY < <(visible_center "$ok" "$alert")
click_at "$OX" "$OY"
probe wait --pid "$PID" --class "$FORM" --untitled --visible --gone --timeout 15000 >/dev/null || fail "OK did not close the alert"
SCRIPTS='Позвонить маме — Καλημέρα'
# As UTF-8 bytes, so that the statement itself stays in plain ASCII on its way to the database.
hex=$(printf '%s' "$SCRIPTS" | od -An -tx1 | tr -d ' \n')
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status)
     values ('$DAY', '2357', cast(x'$hex' as text), '0', 'A')" >/dev/null
# A save in the manager refreshes the tooltip; the one saved comes after it.
add_in_manager "$manager" "$DAY 23:58" "Later $$"
# The text is compared here, as the probe prints it (UTF-8), not passed to the probe.
want="TIP Nudgewell: next 11:57 PM $SCRIPTS"
deadline=$((SECONDS + 20))
until probe tray-tips | tr -d '\r' | grep -qxF "$want"; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the tooltip is not '$want' but: $(probe tray-tips | tr -d '\r' | tr '\n' ' ')"
  sleep 0.2
done

log "closing the program"
close_resident
log "PASS"
