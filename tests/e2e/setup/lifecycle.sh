#!/usr/bin/env bash
# A user's life with the setup, silently, in a fresh prefix: a setup built with a signing
# command carries its signature and so does its uninstaller; install into the default folder,
# which also writes the logon entry and registers the tray component; the program starts from
# there, shows its icon and registers itself there; an upgrade while it runs with reminders
# closes it, replaces the program files and an earlier setup's uninstaller, keeps every
# reminder byte for byte and starts it again; the Uninstall entry's quiet command, run while the
# program runs, returns once it has closed it and taken away the program files, the uninstaller,
# the shortcut, the Uninstall entry, the logon entry and the COM registration, keeps the
# reminders, and leaves nothing in the temporary folder.
#   lifecycle.sh PROBE.exe DIST SETUP.exe SHELLREAD.exe MAKENSIS NSI ICON
set -euo pipefail
SCENARIO=setup_lifecycle PROBE=$1 DIST=$2 SETUP=$3 SHELLREAD=$4 MAKENSIS=$5 NSI=$6 ICON=$7
. "$(dirname "$0")/setup_lib.sh"

fresh_prefix
INSTDIR="$LOCALAPPDATA_WIN\\Programs\\Nudgewell"
DIR=$(unix_of "$INSTDIR")

log "a setup signed with a certificate made for this run, and its uninstaller"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Nudgewell test signer" \
  -keyout "$WORK/signer.key" -out "$WORK/signer.pem" >/dev/null 2>&1 || fail "openssl made no certificate"
INSTALLER_DIR=$(dirname "$NSI")
cmake "-DMAKENSIS=$MAKENSIS" "-DNSI=$NSI" "-DDIST=$DIST" "-DICON=$ICON" "-DOUTFILE=$WORK/signed-setup.exe" \
      "-DWORKDIR=$WORK/passes" -DEMULATOR=wine \
      "-DSIGN=\"$INSTALLER_DIR/osslsign\" \"$WORK/signer.pem\" \"$WORK/signer.key\" \"%1\"" \
      -P "$INSTALLER_DIR/MakeSetup.cmake" >"$WORK/signing.log" 2>&1 || fail "the signed setup was not made: $(tail -5 "$WORK/signing.log")"
signed() {  # signed FILE: its signature holds and is the test signer's
  local out
  out=$(osslsigncode verify -CAfile "$WORK/signer.pem" -in "$1" 2>&1) || fail "$1 is not signed as it should be: $out"
  grep -q "Signature verification: ok" <<<"$out" || fail "the signature of $1 does not hold: $out"
  grep -q "Nudgewell test signer" <<<"$out" || fail "$1 is not signed by the test signer: $out"
}
signed "$WORK/signed-setup.exe"
! osslsigncode verify -in "$SETUP" >/dev/null 2>&1 || fail "the setup built without a signing command is signed"

log "silent install into the default folder"
SETUP_BUILT=$SETUP
SETUP="$WORK/signed-setup.exe"
rc=$(run_setup /S)
SETUP=$SETUP_BUILT
[ "$rc" = 0 ] || fail "the setup answered $rc"
for f in "${PROGRAM_FILES[@]}"; do
  same_file "$DIST/$f" "$DIR/$f" || fail "$f is not the built one in $DIR"
done
[ -f "$DIR/$UNINSTALLER" ] || fail "no uninstaller in $DIR"
signed "$DIR/$UNINSTALLER"
strings -el "$DIR/$UNINSTALLER" | grep -A1 -x FileDescription | grep -qx "Uninstall Nudgewell" \
  || fail "the uninstaller's file says: $(strings -el "$DIR/$UNINSTALLER" | grep -A1 -x FileDescription | tail -1)"
# What the program does at its start is done already, so that it starts at the next logon.
[ "$(reg_value "$RUN_KEY" Reminder)" = "SZ \"$INSTDIR\\Nudgewell.exe\"" ] || fail "after the install the Run value is: $(reg_value "$RUN_KEY" Reminder)"
[ "$(reg_value "$CLSID_KEY\\InprocServer32")" = "SZ $INSTDIR\\Perchlight.dll" ] \
  || fail "after the install the COM registration is: $(reg_value "$CLSID_KEY\\InprocServer32")"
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
# An earlier setup named its uninstaller uninstall.exe; this one is Nudgewell's too.
cp "$DIR/$UNINSTALLER" "$DIR/uninstall.exe"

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
[ ! -e "$DIR/uninstall.exe" ] || fail "the upgrade left the earlier setup's uninstaller"
NEW_PID=$(program_pid "$OLD_PID")
[ -n "$NEW_PID" ] || fail "the program did not start again after the upgrade"
PROGRAM_PIDS+=("$NEW_PID")
icon_center >/dev/null
! has_window --pid "$OLD_PID" || fail "the old copy left windows"
same_file "$WORK/reminders.before" "$DIR/Nudgewell.mdb" || fail "the new copy's start changed the reminders database"

log "the Uninstall entry's quiet command while the program runs"
watch_exit "$NEW_PID" "$WORK/new.exit"
WATCHER=$!
temp_entries >"$WORK/temp.before"
out=$(run_command "$(quiet_uninstall_command)")
# Done when it returns: nothing of the program is left to wait for but the uninstaller's file.
[ "$out" = "EXIT 0" ] || fail "the quiet uninstall answered: $out"
for f in Nudgewell.exe Perchlight.dll chimes.wav; do
  [ ! -e "$DIR/$f" ] || fail "the quiet uninstall returned while $f was still there"
done
[ "$(reg_key "$UNINSTALL_KEY")" = NONE ] || fail "the quiet uninstall returned while its Uninstall entry was still there"
[ "$(shellread shortcut Nudgewell)" = NONE ] || fail "the quiet uninstall returned while its shortcut was still there"
uninstaller_goes "$DIR"
wait "$WATCHER" || true
[ "$(cat "$WORK/new.exit")" = "EXIT 0" ] || fail "the uninstall did not close the program the gentle way: $(cat "$WORK/new.exit")"
wait_exit "$NEW_PID" 15000 || fail "the program still runs after the uninstall"
probe wait-icon --gone --timeout 15000 >/dev/null || fail "the icon stayed after the uninstall"
# What the uninstaller needed in the temporary folder goes a moment after it has ended.
for _ in $(seq 1 50); do temp_entries | cmp -s - "$WORK/temp.before" && break; sleep 0.2; done
temp_entries | cmp -s - "$WORK/temp.before" || fail "the uninstall left in the temporary folder: $(temp_entries | comm -13 "$WORK/temp.before" -)"
same_file "$WORK/reminders.before" "$DIR/Nudgewell.mdb" || fail "the uninstall did not keep the reminders"
[ "$(ls -A "$DIR")" = Nudgewell.mdb ] || fail "the program folder holds: $(ls -A "$DIR")"
[ "$(shellread shortcut Nudgewell)" = NONE ] || fail "the Start-menu shortcut stays"
[ "$(reg_value "$RUN_KEY" Reminder)" = NONE ] || fail "the Run value stays"
for key in "$CLSID_KEY" "$PROGID_KEY" "$TYPELIB_KEY"; do
  [ "$(reg_key "$key")" = NONE ] || fail "the COM registration stays: HKCU\\$key"
  [ "$(classes_key "${key#Software\\Classes\\}")" = NONE ] || fail "the COM registration stays: HKCR\\${key#Software\\Classes\\}"
done
log "PASS"
