#!/usr/bin/env bash
# A snooze across the program's end: a reminder missed while the program was off comes up at
# the start; the user snoozes it for 5 minutes from the snooze menu, and the alert goes. The
# program ends and starts again once those minutes have passed: the alert shows the reminder
# again, saying it was snoozed and when it was first due. OK lets it go for good.
#   snooze.sh PROBE.exe DIST
set -euo pipefail
SCENARIO=snooze PROBE=$1 DIST=$2
. "$(dirname "$0")/lib.sh"


# The user's remembered snooze choice, put back at the end.
SETTING='HKCU\Software\Nudgewell'
saved_choice=$(wine reg query "$SETTING" /v SnoozeMinutes 2>/dev/null | tr -d '\r' | awk '/SnoozeMinutes/ {print $3}' || true)
put_choice_back() {
  if [ -n "$saved_choice" ]; then
    wine reg add "$SETTING" /v SnoozeMinutes /t REG_DWORD /d "$((saved_choice))" /f >/dev/null 2>&1 || true
  else
    wine reg delete "$SETTING" /v SnoozeMinutes /f >/dev/null 2>&1 || true
  fi
}
at_exit put_choice_back

make_folder
save_run_value

DAY=$(date -d '-2 days' +%F)
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values
     ('$DAY', '0930', 'Call the garage $$', '0', 'A')" >/dev/null

log "first start: the missed reminder is on the alert"
start_resident
alert=$(wait_window --pid "$PID" --class "$FORM" --untitled --visible --contains "Missed: " --timeout 15000)
ALERT=$(hwnd_of "$alert")

log "snooze for 5 minutes from the menu"
menu=$(child_of "$ALERT" Static "...")
[ -n "$menu" ] || fail "the alert has no snooze menu button: $(probe children "$ALERT")"
[ -n "$(child_of "$ALERT" Static "Snooze ")" ] || fail "the alert has no snooze button"
read -r MX MY < <(visible_center "$menu" "$alert")
click_at "$MX" "$MY"
sleep 0.5  # the menu's own loop takes the keys once it is up
xdotool key Down
xdotool key Return
probe wait --pid "$PID" --class "$FORM" --untitled --visible --gone --timeout 15000 >/dev/null \
  || fail "the snooze did not close the alert"
SNOOZED_AT=$(date +%s)
[ "$(sql "select count(*) from alert_backlog")" = 0 ] || fail "the snoozed entry is still in the backlog"
[ "$(sql "select as_text from alert_snooze where as_ab_pk is null")" = "Call the garage $$" ] \
  || fail "no snooze was kept: $(sql "select * from alert_snooze")"
[ "$(wine reg query "$SETTING" /v SnoozeMinutes | tr -d '\r' | awk '/SnoozeMinutes/ {print $3}')" = 0x5 ] \
  || fail "the choice of 5 minutes was not remembered"

log "the program ends before the snooze is over"
close_resident

# The snooze comes back five whole minutes after it was made at the latest: at the fifth minute
# after the one it was made in, or the sixth when part of that one had gone. Those minutes pass
# on the wall clock while the program is not running: it is moved past them.
until_s=$(( (SNOOZED_AT / 60 + 6) * 60 ))
log "the wall clock moves past the snooze's minutes with the program not running"
move_clock $(( until_s - $(date +%s) + 2 ))

log "second start: the snoozed reminder comes back with the missed ones' alert"
start_resident
alert=$(wait_window --pid "$PID" --class "$FORM" --untitled --visible --contains "Snoozed, first due: " --timeout 15000)
ALERT=$(hwnd_of "$alert")
shown=$(text_of "$(probe children "$ALERT" | tr -d '\r' | grep 'class=Edit' | head -n 1)")
expected="Snoozed, first due: $(long_date "$DAY"), 09:30 AM\\r\\nCall the garage $$"
[ "$shown" = "$expected" ] || fail "the alert says '$shown', expected '$expected'"

log "OK lets it go"
ok=$(child_of "$ALERT" Static OK)
read -r OX OY < <(visible_center "$ok" "$alert")
click_at "$OX" "$OY"
probe wait --pid "$PID" --class "$FORM" --untitled --visible --gone --timeout 15000 >/dev/null || fail "OK did not close the alert"
[ "$(sql "select count(*) from alert_backlog")" = 0 ] || fail "OK left the entry in the backlog"
[ "$(sql "select count(*) from alert_snooze")" = 0 ] || fail "OK left the snooze row"

close_resident
log "PASS"
