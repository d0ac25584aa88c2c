#!/usr/bin/env bash
# Reminders that fell due while the program was not running: at the start the today's window
# lists today's reminder, and an alert over it lists the two past ones, oldest first, each under
# a "Missed:" line saying when it was due. Both are disabled afterwards; the tray double-click
# only brings the alert forward; OK closes it; the next start shows no alert.
#   missed.sh PROBE.exe DIST
set -euo pipefail
SCENARIO=missed PROBE=$1 DIST=$2
. "$(dirname "$0")/lib.sh"

SEP='\r\n---------------------------------\r\n'  # as the probe shows line breaks
# The database before the program's desktop is up (sql joins that desktop).

make_folder
save_run_value

# Stored newest first, so the order of the alert is the program's doing. Today's reminder is
# set six hours away from now, where no tick of this test can reach it.
RECENT=$(date -d '-3 days' +%F) OLDER=$(date -d '-10 days' +%F) TODAY_DATE=$(date +%F)
hour=$((10#$(date +%H)))
TODAY_TIME=$(printf '%02d17' $(((hour + 6) % 24 < hour ? hour - 6 : hour + 6)))
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values
     ('$RECENT', '0930', 'Pay the rent $$', '0', 'A'),
     ('$OLDER', '1405', 'Dentist $$', '0', 'A'),
     ('$TODAY_DATE', '$TODAY_TIME', 'Today $$', '0', 'A')" >/dev/null
[ "$(sql "select count(*) from reminder_master where rm_status = 'A'")" = 3 ] || fail "the rows were not stored"
# The last run checked up to ten minutes ago; a reminder fell due five minutes ago, after it: the
# start's first check finds it missed, and it comes up on the same alert, in its place by age.
NOW_S=$(date +%s)
LAST_S=$((NOW_S - 600)) EARLIER_S=$((NOW_S - 300))
EARLIER_DATE=$(date -d "@$EARLIER_S" +%F) EARLIER_TIME=$(date -d "@$EARLIER_S" +%H%M)
sql "create table if not exists last_check (lc_pk integer primary key, lc_minute text, lc_utc integer, lc_seq integer, lc_id text)" >/dev/null
sql "insert into last_check (lc_pk, lc_minute, lc_utc) values (1, '$(date -d "@$LAST_S" '+%F %H:%M')', ${LAST_S}000)" >/dev/null
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values
     ('$EARLIER_DATE', '$EARLIER_TIME', 'Earlier $$', '0', 'A')" >/dev/null
[ "$(sql "select count(*) from last_check")" = 1 ] || fail "the last minute checked was not stored"
# Listed today, unless five minutes ago was yesterday.
TODAY_ROWS=2
[ "$EARLIER_DATE" = "$TODAY_DATE" ] || TODAY_ROWS=1

log "first start"
start_resident

log "the today's window lists today's reminder and no past one"
TODAY_WINDOW=$(hwnd_of "$TODAY")
heading=$(text_of "$(child_of "$TODAY_WINDOW" Static "$(long_date "$TODAY_DATE")")")
[ "$heading" = "$(long_date "$TODAY_DATE")" ] || fail "the today's window does not spell today as $(long_date "$TODAY_DATE")"
LIST=$(hwnd_of "$(probe children "$TODAY_WINDOW" | tr -d '\r' | grep 'class=SysListView32' | head -n 1)")
rows=$(probe listview "$LIST" | tr -d '\r')
[ "$(echo "$rows" | sed -n 's/^ROWS //p')" = "$TODAY_ROWS" ] || fail "today's list: $rows"
echo "$rows" | grep -qF $'\t'"Today $$..."$'\t' || fail "today's reminder is not listed: $rows"

log "the alert lists what was missed, oldest first"
alert=$(wait_window --pid "$PID" --class "$FORM" --untitled --visible --contains "Missed: " --timeout 15000)
ALERT=$(hwnd_of "$alert")
shown=$(text_of "$(probe children "$ALERT" | tr -d '\r' | grep 'class=Edit' | head -n 1)")
expected="Missed: $(long_date "$OLDER"), 02:05 PM\\r\\nDentist $$${SEP}Missed: $(long_date "$RECENT"), 09:30 AM\\r\\nPay the rent $$${SEP}Missed: $(long_date "$EARLIER_DATE"), $(LC_ALL=C date -d "@$EARLIER_S" '+%I:%M %p')\\r\\nEarlier $$"
[ "$shown" = "$expected" ] || fail "the alert says '$shown', expected '$expected'"
[ "$(sql "select rm_status from reminder_master order by rm_pk" | tr '\n' ' ')" = "D D A D " ] \
  || fail "statuses after the start: $(sql "select rm_text, rm_status from reminder_master")"

log "a double-click on the icon brings the alert forward and opens nothing"
probe activate "$TODAY_WINDOW" >/dev/null || true
read -r IX IY < <(icon_center)
double_click_at "$IX" "$IY"
probe wait-foreground "$ALERT" --timeout 15000 >/dev/null || fail "the alert did not come to the front"
window_comes 2000 --pid "$PID" --class "$FORM" --title Nudgewell --visible \
  && fail "the manager window opened under the alert"

log "OK closes it"
ok=$(child_of "$ALERT" Static OK)
read -r OX OY < <(visible_center "$ok" "$alert")
click_at "$OX" "$OY"
probe wait --pid "$PID" --class "$FORM" --untitled --visible --gone --timeout 15000 >/dev/null || fail "OK did not close the alert"
has_window --pid "$PID" --title "Today's Reminders" --visible || fail "the today's window went with the alert"

log "closing the program"
close_resident

log "second start: nothing was missed since"
start_resident  # in a new desktop: the first one went with the program
# The alert would come at once after the today's window; five seconds is far more than that.
window_comes 5000 --pid "$PID" --class "$FORM" --untitled --visible && fail "an alert came up at the second start"
[ "$(sql "select rm_status from reminder_master order by rm_pk" | tr '\n' ' ')" = "D D A D " ] || fail "the statuses changed"

close_resident
log "PASS"
