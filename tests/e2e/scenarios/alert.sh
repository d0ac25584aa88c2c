#!/usr/bin/env bash
# A reminder saved in the manager window for the next minute pops up the alert within two
# minutes and is disabled afterwards; it comes up without the keyboard, a click brings it forward,
# and Escape, Enter and Alt+F4 leave it up; OK closes it.
#   alert.sh PROBE.exe DIST
set -euo pipefail
SCENARIO=alert PROBE=$1 DIST=$2
. "$(dirname "$0")/lib.sh"

make_folder
save_run_value
start_resident

log "opening the manager window"
read -r IX IY < <(icon_center)
double_click_at "$IX" "$IY"
manager=$(wait_window --pid "$PID" --class "$FORM" --title Nudgewell --visible --timeout 15000)
MANAGER=$(hwnd_of "$manager")
log "saving a reminder for the next minute"
# Late in a minute the save could reach the file after the minute it names has begun, and the
# reminder would have fired before it is read back: start early in a minute.
sec=$(date +%-S)
if [ "$sec" -gt 35 ]; then sleep $((61 - sec)); fi
due=$(date -d '+1 minute' '+%F %H:%M')
MESSAGE="Water the plants $$"
add_in_manager "$manager" "$due" "$MESSAGE"
row=""
for _ in $(seq 1 100); do
  row=$(sql "select rm_status, rm_daily, rm_time from reminder_master where rm_text = '$MESSAGE'")
  [ -n "$row" ] && break
  sleep 0.1
done
[ -n "$row" ] || fail "the reminder was not saved"
log "saved: $row (due $due)"
[ "$row" = "A	0	$(date -d "$due" +%H%M)" ] || fail "stored as '$row'"

log "waiting for the alert (at most two minutes)"
alert=$(wait_window --pid "$PID" --class "$FORM" --untitled --visible --contains "$MESSAGE" --timeout 130000)
ALERT=$(hwnd_of "$alert")
log "alert up at $(date +%H:%M:%S)"
[ "$(sql "select rm_status from reminder_master where rm_text = '$MESSAGE'")" = D ] || fail "the reminder is still active"

log "a click on its text brings the alert forward; then Escape, Enter and Alt+F4 on it"
box=$(probe children "$ALERT" | tr -d '\r' | grep 'class=Edit' | head -n 1)
read -r BX BY < <(visible_center "$box" "$alert")
click_at "$BX" "$BY"
probe wait-foreground "$ALERT" --timeout 10000 >/dev/null || fail "the alert is not in front"
BOX=$(hwnd_of "$box")
# The box's selection: "START END LENGTH", or nothing once the box is gone.
selection() { probe selection "$BOX" 2>/dev/null | tr -d '\r' | sed -n 's/^SELECTION //p'; }
wait_selection() {  # wait_selection PREDICATE-ON-START-END-LENGTH: true once the box shows it
  local s
  for _ in $(seq 1 50); do
    s=$(selection)
    [ -n "$s" ] && awk -v s="$s" "BEGIN { split(s, v, \" \"); exit !($1) }" && return 0
    sleep 0.2
  done
  log "the box's selection: ${s:-none} (start, end, length)"
  return 1
}
# It came up over the manager, where the user had just typed: its first second takes no key.
sleep 1.2
for key in Escape Return alt+F4; do
  # Each key is followed by one that the box answers with a selection to the end: once that
  # shows, the key before it has been handled too, and the alert must still be up.
  xdotool key ctrl+Home
  wait_selection 'v[1] == 0 && v[2] == 0' || fail "the alert's box did not take ctrl+Home before $key"
  xdotool key "$key"
  xdotool key shift+ctrl+End
  wait_selection 'v[1] == 0 && v[2] == v[3] && v[3] > 0' || fail "$key closed the alert (its box took no key after it)"
  has_window --pid "$PID" --class "$FORM" --untitled --visible --contains "$MESSAGE" || fail "$key closed the alert"
done

ok=$(child_of "$ALERT" Static OK)
[ -n "$ok" ] || fail "no OK label on the alert"
read -r OX OY < <(visible_center "$ok" "$alert")
click_at "$OX" "$OY"
probe wait --pid "$PID" --class "$FORM" --untitled --visible --gone --timeout 15000 >/dev/null || fail "OK did not close the alert"

log "closing the program"
close_resident
log "PASS"
