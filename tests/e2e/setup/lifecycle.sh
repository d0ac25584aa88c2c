#!/usr/bin/env bash
# A user's life with the setup, silently, in a fresh prefix: install into the default folder;
# the program starts from there, shows its icon and registers itself there; an upgrade while it
# runs with reminders closes it, replaces the program files, keeps every reminder byte for byte
# and starts it again; an uninstall while it runs closes it and takes away the program files,
# the shortcut, the Uninstall entry, the logon entry and the COM registration, and keeps the
# reminders.
#   lifecycle.sh PROBE.exe DIST SETUP.exe SHELLREAD.exe
set -euo pipefail
SCENARIO=setup_lifecycle PROBE=$1 DIST=$2 SETUP=$3 SHELLREAD=$4
. "$(dirname "$0")/setup_lib.sh"

fresh_prefix
INSTDIR="$LOCALAPPDATA_WIN\\Programs\\Nudgewell"
DIR=$(unix_of "$INSTDIR")

log "silent install into the default folder"
rc=$(run_setup /S)
[ "$rc" = 0 ] || fail "the setup answered $rc"
for f in "${PROGRAM_FILES[@]}"; do
  same_file "$DIST/$f" "$DIR/$f" || fail "$f is not the built one in $DIR"
done
[ -f "$DIR/uninstall.exe" ] || fail "no uninstaller in $DIR"
lnk=$(shellread shortcut Nudgewell)
grep -qxF "TARGET $INSTDIR\\Nudgewell.exe" <<<"$lnk" || fail "Start-menu shortcut: $lnk"
grep -qxF "WORKDIR $INSTDIR" <<<"$lnk" || fail "the shortcut does not start in the program folder: $lnk"
check_uninstall_entry "$INSTDIR"
desktop_untouched
# A silent setup starts the program only when asked to.
! window_comes 3000 --class "$FORM" || fail "the silent setup started the program"

# Older program files than these, so the upgrade can be seen to replace them: the same files
# with a few bytes more at their ends, which a program file and a wave file both carry unread.
for f in Nudgewell.exe Perchlight.dll chimes.wav; do printf 'an older build' >>"$DIR/$f"; done

log "the installed program starts, shows its icon and registers this folder"
start_installed "$INSTDIR"
wait_desktop
OLD_PID=$(program_pid)
[ -n "$OLD_PID" ] || fail "the installed program did not start"
PROGRAM_PIDS+=("$OLD_PID")
icon_center >/dev/null
[ "$(reg_value "$RUN_KEY" Reminder)" = "SZ \"$INSTDIR\\Nudgewell.exe\"" ] || fail "Run value: $(reg_value "$RUN_KEY" Reminder)"
[ "$(reg_value "$CLSID_KEY\\InprocServer32")" = "SZ $INSTDIR\\Perchlight.dll" ] \
  || fail "COM registration: $(reg_value "$CLSID_KEY\\InprocServer32")"

log "reminders in the database"
MDB="$(winpath "$DIR/Nudgewell.mdb")"
tomorrow=$(date -d tomorrow +%F)
later=$(date -d '+3 hours' +%H%M)
for row in "'$tomorrow', '$later', 'Dentist at ten, bring the card', '0', 'A'" \
           "'$tomorrow', '$later', 'Water the plants ☘ – every day', '1', 'A'" \
           "'2020-01-01', '0905', 'An old one that fired', '0', 'D'"; do
  sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values ($row)" >/dev/null
done
[ "$(sql 'select count(*) from reminder_master')" = 3 ] || fail "the reminders did not go in"
cp "$DIR/Nudgewell.mdb" "$WORK/reminders.before"

log "upgrade while the program runs"
watch_exit "$OLD_PID" "$WORK/old.exit"
WATCHER=$!
rc=$(run_setup /S)
[ "$rc" = 0 ] || fail "the upgrade answered $rc"
wait "$WATCHER" || true
# Closed from outside the way Windows closes a program, it ends by itself with 0; a process
# ended by force would answer the code it was ended with.
[ "$(cat "$WORK/old.exit")" = "EXIT 0" ] || fail "the old copy did not close by itself: $(cat "$WORK/old.exit")"
same_file "$WORK/reminders.before" "$DIR/Nudgewell.mdb" || fail "the upgrade changed the reminders database"
for f in Nudgewell.exe Perchlight.dll chimes.wav; do
  same_file "$DIST/$f" "$DIR/$f" || fail "the upgrade left the old $f"
done
check_uninstall_entry "$INSTDIR"
NEW_PID=$(program_pid "$OLD_PID")
[ -n "$NEW_PID" ] || fail "the program did not start again after the upgrade"
PROGRAM_PIDS+=("$NEW_PID")
icon_center >/dev/null
! has_window --pid "$OLD_PID" || fail "the old copy left windows"
same_file "$WORK/reminders.before" "$DIR/Nudgewell.mdb" || fail "the new copy's start changed the reminders database"

log "uninstall while the program runs"
watch_exit "$NEW_PID" "$WORK/new.exit"
WATCHER=$!
run_uninstaller "$INSTDIR" /S
wait "$WATCHER" || true
[ "$(cat "$WORK/new.exit")" = "EXIT 0" ] || fail "the uninstall did not close the program the gentle way: $(cat "$WORK/new.exit")"
wait_exit "$NEW_PID" 15000 || fail "the program still runs after the uninstall"
probe wait-icon --gone --timeout 15000 >/dev/null || fail "the icon stayed after the uninstall"
for f in Nudgewell.exe Perchlight.dll chimes.wav uninstall.exe; do
  [ ! -e "$DIR/$f" ] || fail "the uninstall left $f"
done
same_file "$WORK/reminders.before" "$DIR/Nudgewell.mdb" || fail "the uninstall did not keep the reminders"
[ "$(ls -A "$DIR")" = Nudgewell.mdb ] || fail "the program folder holds: $(ls -A "$DIR")"
[ "$(shellread shortcut Nudgewell)" = NONE ] || fail "the Start-menu shortcut stays"
[ "$(reg_value "$RUN_KEY" Reminder)" = NONE ] || fail "the Run value stays"
for key in "$CLSID_KEY" "$PROGID_KEY" "$TYPELIB_KEY"; do
  [ "$(reg_key "$key")" = NONE ] || fail "the COM registration stays: HKCU\\$key"
  [ "$(classes_key "${key#Software\\Classes\\}")" = NONE ] || fail "the COM registration stays: HKCR\\${key#Software\\Classes\\}"
done
log "PASS"
