#!/usr/bin/env bash
# An alert reaches its person. While the user types into another program, a reminder's alert
# comes up within a second of its minute, on top, and every key still goes where the user was
# typing. Left unattended for three minutes, it keeps its message, and a second reminder's
# message joins it above, each under a line saying when it was due; the minutes after it with
# nothing due keep their last minute checked in the user's settings, not in the file. Killed
# while the alert is up, the program shows both again at its next start; after OK a further
# start shows nothing.
# The same through the end of the session (logoff), with a reminder missed while the program
# was not running.
#   reaches.sh PROBE.exe DIST
set -euo pipefail
SCENARIO=reaches PROBE=$1 DIST=$2
. "$(dirname "$0")/lib.sh"

SEP='\r\n---------------------------------\r\n'  # as the probe shows line breaks
alert_text() { text_of "$(probe children "$1" | tr -d '\r' | grep 'class=Edit' | head -n 1)"; }
sleep_until() { local s; s=$(awk -v t="$1" -v n="$(date +%s.%N)" 'BEGIN { d = t - n; print (d > 0 ? d : 0) }'); sleep "$s"; }
click_ok() {  # click_ok ALERT_LINE
  local ok
  ok=$(child_of "$(hwnd_of "$1")" Static OK)
  [ -n "$ok" ] || fail "no OK label on the alert"
  read -r OX OY < <(visible_center "$ok" "$1")
  on_top "$1" "$OX" "$OY"
  click_at "$OX" "$OY"
  probe wait --pid "$PID" --class "$FORM" --untitled --visible --gone --timeout 15000 >/dev/null || fail "OK did not close the alert"
}
# The alert is what the user sees at that point: above every other window.
on_top() {  # on_top ALERT_LINE X Y
  local seen
  seen=$(probe at "$2" "$3" | tr -d '\r')
  [ "$(hwnd_of "$seen")" = "$(hwnd_of "$1")" ] || fail "the alert is not on top; at $2,$3: $seen"
}
no_alert_at_start() {
  # The alert would come at once after the today's window; five seconds is far more than that.
  window_comes 5000 --pid "$PID" --class "$FORM" --untitled --visible && fail "an alert came up at this start"
  return 0
}

make_folder
save_run_value

# The first reminder at the next minute that leaves time to start everything, the second a
# minute later.
now=$(date +%s)
M1=$(((now / 60 + 1) * 60))
[ $((M1 - now)) -lt 45 ] && M1=$((M1 + 60))
M2=$((M1 + 60))
D1=$(date -d "@$M1" +%F) T1=$(date -d "@$M1" +%H%M)
D2=$(date -d "@$M2" +%F) T2=$(date -d "@$M2" +%H%M)
FIRST="First $$" SECOND="Second $$"
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values
     ('$D1', '$T1', '$FIRST', '0', 'A'), ('$D2', '$T2', '$SECOND', '0', 'A')" >/dev/null
LINE1="Due: $(long_date "$D1"), $(clock_text "$T1")\\r\\n$FIRST"
LINE2="Due: $(long_date "$D2"), $(clock_text "$T2")\\r\\n$SECOND"

log "starting the program, then another program to type into"
start_resident
(exec wine explorer "/desktop=$DESK,$SIZE" notepad) &
LAUNCHERS+=($!)
pad=$(wait_window --class Notepad --visible --timeout 30000)
PROGRAM_PIDS+=("$(field pid "$pad")")
PAD=$(hwnd_of "$pad")
edit=$(probe children "$PAD" | tr -d '\r' | grep 'class=Edit' | head -n 1)
read -r EX EY < <(visible_center "$edit" "$pad")
click_at "$EX" "$EY"
probe wait-foreground "$PAD" --timeout 10000 >/dev/null || fail "the other program did not come to the front"

log "typing from three seconds before $(date -d "@$M1" +%H:%M:%S) on"
TYPED="typing on while the alert comes up $$"
sleep_until $((M1 - 3))
xdotool type --delay 150 "$TYPED" &
TYPER=$!
seen=$(probe wait --pid "$PID" --class "$FORM" --untitled --visible --contains "$FIRST" --timeout 90000 | tr -d '\r') ||
  fail "no alert for the first reminder"
alert=$(echo "$seen" | grep '^WINDOW' | head -n 1)
ALERT=$(hwnd_of "$alert")
late=$(($(echo "$seen" | sed -n 's/^AT //p') - M1 * 1000))
log "alert up ${late} ms after the start of its minute"
[ "$late" -ge 0 ] && [ "$late" -le 1000 ] || fail "the alert came ${late} ms after its minute began"
read -r AX AY < <(center_of "$alert")
on_top "$alert" "$AX" "$AY"
wait "$TYPER"
typed=""
for _ in $(seq 1 50); do
  typed=$(text_of "$(probe children "$PAD" | tr -d '\r' | grep 'class=Edit' | head -n 1)")
  [ "$typed" = "$TYPED" ] && break
  sleep 0.1
done
[ "$typed" = "$TYPED" ] || fail "the other program got '$typed' of '$TYPED'"
[ "$(probe foreground | tr -d '\r' | awk '{print $2}')" = "$PAD" ] || fail "the alert took the front from the other program"
[ "$(alert_text "$ALERT")" = "$FIRST" ] || fail "the alert says '$(alert_text "$ALERT")'"

log "the second reminder joins it above, each under its line"
expected="$LINE2$SEP$LINE1"
shown=""
sleep_until "$M2"
for _ in $(seq 1 150); do
  shown=$(alert_text "$ALERT")
  [ "$shown" = "$expected" ] && break
  sleep 0.1
done
[ "$shown" = "$expected" ] || fail "after the second minute the alert says '$shown', expected '$expected'"

log "left alone for three minutes, it keeps both"
sleep_until $((M1 + 185))
has_window --pid "$PID" --class "$FORM" --untitled --visible --contains "$FIRST" || fail "the alert went by itself"
[ "$(alert_text "$ALERT")" = "$expected" ] || fail "unattended, the alert now says '$(alert_text "$ALERT")'"
[ "$(sql "select rm_status from reminder_master order by rm_pk" | tr '\n' ' ')" = "D D " ] || fail "the reminders are still active"
# The minutes since the second one's wrote nothing to the file: their mark is in the user's
# settings, and the file's is still the second minute's.
[ "$(sql "select lc_minute from last_check")" = "$D2 ${T2:0:2}:${T2:2:2}" ] ||
  fail "the file's last minute checked is '$(sql "select lc_minute from last_check")'"
wine reg query 'HKCU\Software\Nudgewell' /v LastChecked >/dev/null 2>&1 || fail "no last minute checked in the user's settings"

log "killed while the alert is up"
probe terminate "$PID" >/dev/null || fail "cannot end the program"
wait_exit "$PID" 15000 || fail "the program did not end"
start_resident
alert=$(wait_window --pid "$PID" --class "$FORM" --untitled --visible --contains "$FIRST" --timeout 15000)
[ "$(alert_text "$(hwnd_of "$alert")")" = "$LINE1$SEP$LINE2" ] ||
  fail "after the kill the alert says '$(alert_text "$(hwnd_of "$alert")")'"
click_ok "$alert"
[ "$(sql "select count(*) from alert_backlog")" = 0 ] || fail "OK left entries for the next start"
close_resident
start_resident
no_alert_at_start
close_resident

log "the session ends while the alert of a missed reminder is up"
YESTERDAY=$(date -d '-1 day' +%F)
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values
     ('$YESTERDAY', '0930', 'Yesterday $$', '0', 'A')" >/dev/null
MISSED="Missed: $(long_date "$YESTERDAY"), 09:30 AM\\r\\nYesterday $$"
start_resident
alert=$(wait_window --pid "$PID" --class "$FORM" --untitled --visible --contains "Yesterday $$" --timeout 15000)
[ "$(alert_text "$(hwnd_of "$alert")")" = "$MISSED" ] || fail "the missed alert says '$(alert_text "$(hwnd_of "$alert")")'"
answers=$(probe endsession "$PID" | tr -d '\r')
echo "$answers" | grep -q '^QUERY' || fail "no window was asked about the end of the session"
echo "$answers" | grep -q '^QUERY .* 0$' && fail "a window held the end of the session up: $answers"
wait_exit "$PID" 15000 || fail "the program did not end with the session"
start_resident
alert=$(wait_window --pid "$PID" --class "$FORM" --untitled --visible --contains "Yesterday $$" --timeout 15000)
[ "$(alert_text "$(hwnd_of "$alert")")" = "$MISSED" ] || fail "after the logoff the alert says '$(alert_text "$(hwnd_of "$alert")")'"
click_ok "$alert"
close_resident
start_resident
no_alert_at_start
close_resident
log "PASS"
