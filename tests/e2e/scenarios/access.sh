#!/usr/bin/env bash
# An Access Nudgewell.mdb of the earlier program, in a folder whose name is not Latin: the start
# says that its reminders were brought over, the file then holds exactly its rows, the manager
# lists them, the Access file lies beside it byte for byte, and a second start brings nothing
# over. Then the start is killed at a sweep of moments during the import of a large file: each
# time either the Access file is where it was or the new file is there with the whole copy, and
# the next start ends with the reminders brought over.
#   access.sh PROBE.exe DIST FIXTURES
set -euo pipefail
SCENARIO=access PROBE=$1 DIST=$2 FIXTURES=$3
. "$(dirname "$0")/lib.sh"
[ -f "$FIXTURES/nw_v2000_basic.mdb" ] || fail "the Access test files are not in $FIXTURES"

FOLDER="$WORK/Напоминания 提醒"
COPY_NAME='Nudgewell (Access).mdb'

# The probe takes its file name in the ANSI code page, which has no letters for the folder:
# it reads a copy of the file from a Latin path.
sql_of() {  # sql_of FILE STATEMENT
  cp "$1" "$WORK/probe.mdb"
  wine "$PROBE" sql "$(winpath "$WORK/probe.mdb")" "$2" | tr -d '\r'
}
is_jet() { [ -f "$1" ] && [ "$(head -c 19 "$1" | tail -c 15)" = 'Standard Jet DB' ]; }

# The fixture's rows as the statement below prints them: the texts as hex, NULL as NULL.
ROWS_SQL="select rm_pk, ifnull(rm_date,'NULL'), ifnull(rm_time,'NULL'), case when rm_text is null then 'NULL' else hex(rm_text) end, ifnull(rm_daily,'NULL'), ifnull(rm_status,'NULL') from reminder_master order by rm_pk"
expected_rows() {
  LC_ALL=C awk -F'\t' '
    BEGIN { for (i = 1; i < 256; i++) ord[sprintf("%c", i)] = i }
    function unescape(s,   out, i, c) {
      out = ""
      for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "\\") {
          c = substr(s, ++i, 1)
          c = c == "t" ? "\t" : c == "n" ? "\n" : c == "r" ? "\r" : c
        }
        out = out c
      }
      return out
    }
    function hex(s,   out, i) {
      out = ""
      for (i = 1; i <= length(s); i++) out = out sprintf("%02X", ord[substr(s, i, 1)])
      return out
    }
    function cell(s) { return s == "\\N" ? "NULL" : s }
    { printf "%s\t%s\t%s\t%s\t%s\t%s\n", $1, cell($2), cell($3), $4 == "\\N" ? "NULL" : hex(unescape($4)), cell($5), cell($6) }
  ' "$1"
}

save_run_value
make_folder
cp "$FIXTURES/nw_v2000_basic.mdb" "$FOLDER/Nudgewell.mdb"
chmod u+w "$FOLDER/Nudgewell.mdb"
ROWS=$(wc -l <"$FIXTURES/nw_v2000_basic.expected.tsv")
SAID="Your $ROWS reminders were brought over from the Access file, which is kept as $COPY_NAME."

log "first start, from $FOLDER: the box"
start_program
wait_desktop
box=$(probe wait --class '#32770' --contains "$SAID" --visible --timeout 60000 | tr -d '\r' | grep '^WINDOW' | head -n 1) \
  || box=$(probe wait --class '#32770' --visible --timeout 1000 | tr -d '\r' | grep '^WINDOW' | head -n 1) \
  || fail "the start said nothing"
PID=$(field pid "$box")
PROGRAM_PIDS+=("$PID")
[ "$(field text "$box")" = Nudgewell ] || fail "the box's title is '$(field text "$box")'"
child_of "$(hwnd_of "$box")" Static "$SAID" | grep -q . \
  || fail "the box says: $(probe children "$(hwnd_of "$box")" | tr -d '\r' | grep Static)"

log "while the box is up: the rows as they were, the copy byte for byte"
cmp -s "$FIXTURES/nw_v2000_basic.mdb" "$FOLDER/$COPY_NAME" || fail "the Access copy differs from the Access file"
is_jet "$FOLDER/Nudgewell.mdb" && fail "Nudgewell.mdb is still the Access file"
[ "$(sql_of "$FOLDER/Nudgewell.mdb" "$ROWS_SQL")" = "$(expected_rows "$FIXTURES/nw_v2000_basic.expected.tsv")" ] \
  || fail "the rows differ: $(diff <(sql_of "$FOLDER/Nudgewell.mdb" "$ROWS_SQL") <(expected_rows "$FIXTURES/nw_v2000_basic.expected.tsv") | head -n 6)"
leftovers=$(ls "$FOLDER" | grep -c importing || true)
[ "$leftovers" = 0 ] || fail "temporary files were left: $(ls "$FOLDER")"

ok=$(child_of "$(hwnd_of "$box")" Button OK)
read -r OX OY < <(center_of "$ok")
click_at "$OX" "$OY"
probe wait --pid "$PID" --class '#32770' --visible --gone --timeout 15000 >/dev/null || fail "OK left the box up"
TODAY=$(wait_window --pid "$PID" --title "Today's Reminders" --visible --timeout 60000)
STARTUP=$(wait_window --pid "$PID" --class "$FORM" --title Nudgewell --hidden --timeout 5000)
restore_run_value

log "the start goes on: the alert for the reminders whose day went by, then the manager lists them all"
alert=$(wait_window --pid "$PID" --class "$FORM" --untitled --visible --contains "Missed: " --timeout 15000)
probe children "$(hwnd_of "$alert")" | tr -d '\r' | grep -q 'June 15, 1850' || fail "the alert does not show the day before 1900"
ok=$(child_of "$(hwnd_of "$alert")" Static OK)
read -r OX OY < <(visible_center "$ok" "$alert")
click_at "$OX" "$OY"
probe wait --pid "$PID" --class "$FORM" --untitled --visible --gone --timeout 15000 >/dev/null || fail "OK did not close the alert"
read -r IX IY < <(icon_center)
double_click_at "$IX" "$IY"
manager=$(wait_window --pid "$PID" --class "$FORM" --title Nudgewell --visible --timeout 15000)
LIST=$(the_list_of "$(hwnd_of "$manager")")
[ "$(list_rows "$LIST")" = "$ROWS" ] || fail "the manager lists $(list_rows "$LIST") rows, not $ROWS"
rows_of "$LIST" | grep -q 'Позвонить маме' || fail "the Cyrillic reminder is not in the list: $(rows_of "$LIST" | head -n 3)"
close_resident

log "a second start brings nothing over"
after=$(sha256sum <"$FOLDER/Nudgewell.mdb")
start_resident
window_comes 3000 --pid "$PID" --class '#32770' --contains 'brought over' --visible && fail "the second start said it brought reminders over"
cmp -s "$FIXTURES/nw_v2000_basic.mdb" "$FOLDER/$COPY_NAME" || fail "the Access copy changed"
[ "$(ls "$FOLDER" | grep -c 'Access')" = 1 ] || fail "another copy was made: $(ls "$FOLDER")"
close_resident

log "killed at moments during the import of 10,000 reminders"
LARGE="$FIXTURES/nw_v2000_large.mdb"
LARGE_ROWS=$(wc -l <"$FIXTURES/nw_v2000_large.expected.tsv")
before=0 after=0
# The moments are counted from the new file's first appearance, so that they fall inside the
# import however long the process takes to get there on this machine.
for delay in 0 0.002 0.005 0.01 0.02 0.03 0.05 0.08 0.12 0.2 0.4 1.0 2.0; do
  rm -rf "$FOLDER"
  make_folder
  cp "$LARGE" "$FOLDER/Nudgewell.mdb"
  chmod u+w "$FOLDER/Nudgewell.mdb"
  # Started directly, so that the shell's process is the program's own and can be killed.
  (cd "$FOLDER" && exec wine "$(winpath "$FOLDER/Nudgewell.exe")") >/dev/null 2>&1 &
  killed=$!
  deadline=$((SECONDS + 60))
  until [ -e "$FOLDER/Nudgewell.mdb.importing" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the import did not begin within a minute"
  done
  sleep "$delay"
  kill -KILL "$killed" 2>/dev/null || true
  wait "$killed" 2>/dev/null || true
  restore_run_value
  if is_jet "$FOLDER/Nudgewell.mdb"; then
    cmp -s "$LARGE" "$FOLDER/Nudgewell.mdb" || fail "killed after ${delay}s: the Access file changed"
    before=$((before + 1))
  else
    [ -f "$FOLDER/Nudgewell.mdb" ] || fail "killed after ${delay}s: no Nudgewell.mdb at all"
    cmp -s "$LARGE" "$FOLDER/$COPY_NAME" || fail "killed after ${delay}s: the new file without the whole Access copy"
    [ "$(sql_of "$FOLDER/Nudgewell.mdb" 'select count(*) from reminder_master')" = "$LARGE_ROWS" ] \
      || fail "killed after ${delay}s: the new file lacks rows"
    after=$((after + 1))
  fi
done
log "killed before the new file took the name: $before times, after: $after times"
[ "$before" -gt 0 ] && [ "$after" -gt 0 ] || fail "the sweep did not reach both sides of the rename"

log "the next start finishes it"
SAID_LARGE="Your 10000 reminders were brought over from the Access file, which is kept as $COPY_NAME."
rm -rf "$FOLDER"
make_folder
cp "$LARGE" "$FOLDER/Nudgewell.mdb"
chmod u+w "$FOLDER/Nudgewell.mdb"
# What a kill before the rename leaves: a half-written new file.
head -c 5000 "$DIST/Nudgewell.mdb" >"$FOLDER/Nudgewell.mdb.importing"
start_program
wait_desktop
box=$(probe wait --class '#32770' --contains "$SAID_LARGE" --visible --timeout 60000 | tr -d '\r' | grep '^WINDOW' | head -n 1) \
  || fail "the start after a kill did not bring the reminders over"
PID=$(field pid "$box")
PROGRAM_PIDS+=("$PID")
[ "$(sql_of "$FOLDER/Nudgewell.mdb" 'select count(*), max(rm_pk) from reminder_master')" = "$LARGE_ROWS	$(tail -n 1 "$FIXTURES/nw_v2000_large.expected.tsv" | cut -f 1)" ] \
  || fail "the rows after the kill: $(sql_of "$FOLDER/Nudgewell.mdb" 'select count(*), max(rm_pk) from reminder_master')"
cmp -s "$LARGE" "$FOLDER/$COPY_NAME" || fail "the copy after the kill differs"
[ ! -e "$FOLDER/Nudgewell.mdb.importing" ] || fail "the half-written file was left"
probe terminate "$PID" >/dev/null 2>&1 || true
wait_exit "$PID" 15000 || fail "the program did not end"

log "an Access file cut short is left as it is, and the box says why"
rm -rf "$FOLDER"
make_folder
head -c $((20 * 4096)) "$FIXTURES/nw_v2000_basic.mdb" >"$FOLDER/Nudgewell.mdb"
cut_sum=$(sha256sum <"$FOLDER/Nudgewell.mdb")
WHY="$(winpath "$FOLDER/Nudgewell.mdb")' is an Access file that could not be read: "
WHY=${WHY//\\/\\\\}  # the probe writes a backslash in a text as two
start_program
wait_desktop
box=$(probe wait --class '#32770' --contains "is an Access file that could not be read" --visible --timeout 60000 | tr -d '\r' | grep '^WINDOW' | head -n 1) \
  || fail "the start said nothing about the file it could not read"
PID=$(field pid "$box")
PROGRAM_PIDS+=("$PID")
# The box may still be filling in when it first shows.
named=no
for _ in $(seq 1 50); do
  probe children "$(hwnd_of "$box")" | tr -d '\r' | grep -qF "'$WHY" && { named=yes; break; }
  sleep 0.1
done
[ $named = yes ] || fail "the box does not name the file: $(probe children "$(hwnd_of "$box")" | tr -d '\r')"
ok=$(child_of "$(hwnd_of "$box")" Button OK)
read -r OX OY < <(center_of "$ok")
click_at "$OX" "$OY"
wait_exit "$PID" 15000 || fail "the program went on after the file it could not read"
[ "$(sha256sum <"$FOLDER/Nudgewell.mdb")" = "$cut_sum" ] || fail "the file it could not read changed"
[ "$(ls "$FOLDER" | grep -c -e Access -e importing)" = 0 ] || fail "files were left beside it: $(ls "$FOLDER")"
log "PASS"
