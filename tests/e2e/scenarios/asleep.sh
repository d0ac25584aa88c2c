#!/usr/bin/env bash
# The machine sleeps through a reminder's minute: the program's process is stopped (SIGSTOP)
# for seven minutes across the minutes of a one-time and a daily reminder and then resumed, as
# after a sleep. Within seconds the alert lists both, each under a "Missed:" line saying when it
# was due; the one-time reminder is disabled, the daily one stays active.
#   asleep.sh PROBE.exe DIST
set -euo pipefail
SCENARIO=asleep PROBE=$1 DIST=$2
. "$(dirname "$0")/lib.sh"

SEP='\r\n---------------------------------\r\n'

# The Linux process of the program (not the desktop's, whose command line names it too).
linux_pid() {
  local pid exe
  for pid in $(pgrep -f 'Nudgewell\.exe' || true); do
    exe=$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -n 1)
    case "$exe" in
      *"$(basename "$WORK")"*Nudgewell.exe) echo "$pid"; return 0 ;;
    esac
  done
  return 1
}
resume() { [ -n "${STOPPED:-}" ] && kill -CONT "$STOPPED" 2>/dev/null || true; }
at_exit resume

make_folder
save_run_value
start_resident
LPID=$(linux_pid) || fail "cannot find the program's process"

# Due two and three minutes into the sleep, which lasts seven: far more than the program's
# look-back of five minutes.
now=$(date +%s)
M=$(((now / 60 + 2) * 60))
D=$(date -d "@$M" +%F) T=$(date -d "@$M" +%H%M)
D2=$(date -d "@$((M + 60))" +%F) T2=$(date -d "@$((M + 60))" +%H%M)
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values
     ('$D', '$T', 'Asleep once $$', '0', 'A'), ('2020-01-01', '$T2', 'Asleep daily $$', '1', 'A')" >/dev/null

log "the machine sleeps for seven minutes"
kill -STOP "$LPID"
STOPPED=$LPID
sleep 420
kill -CONT "$LPID"
STOPPED=""
woke=$(date +%s%3N)
log "awake"

seen=$(probe wait --pid "$PID" --class "$FORM" --untitled --visible --contains "Asleep once $$" --timeout 60000 | tr -d '\r') ||
  fail "no alert after the sleep"
after=$(($(echo "$seen" | sed -n 's/^AT //p') - woke))
log "alert up ${after} ms after the wake-up"
[ "$after" -le 10000 ] || fail "the alert came ${after} ms after the wake-up"
alert=$(echo "$seen" | grep '^WINDOW' | head -n 1)
shown=$(text_of "$(probe children "$(hwnd_of "$alert")" | tr -d '\r' | grep 'class=Edit' | head -n 1)")
expected="Missed: $(long_date "$D"), $(clock_text "$T")\\r\\nAsleep once $$${SEP}Missed: $(long_date "$D2"), $(clock_text "$T2")\\r\\nAsleep daily $$"
[ "$shown" = "$expected" ] || fail "the alert says '$shown', expected '$expected'"
[ "$(sql "select rm_status from reminder_master order by rm_pk" | tr '\n' ' ')" = "D A " ] ||
  fail "statuses after the sleep: $(sql "select rm_text, rm_status from reminder_master")"

ok=$(child_of "$(hwnd_of "$alert")" Static OK)
read -r OX OY < <(visible_center "$ok" "$alert")
click_at "$OX" "$OY"
probe wait --pid "$PID" --class "$FORM" --untitled --visible --gone --timeout 15000 >/dev/null || fail "OK did not close the alert"
close_resident
log "PASS"
