#!/usr/bin/env bash
# The setup across folders, in a fresh prefix. A setup into another folder over the installed
# copy, while it runs with reminders, moves the reminders byte for byte into the new folder,
# removes the old copy's program files (the folder goes when nothing else is in it), and leaves
# one Nudgewell whose Uninstall entry, shortcut, logon entry and tray registration are the new
# folder's, started again from there. The folder the user picked already holds files of theirs
# (one in a subfolder, one an uninstall.exe of another program): the program goes in beside
# them, they stay as they were, and the Uninstall entry counts only the program's size. A copy
# of the installed folder made elsewhere is uninstalled with its own uninstaller: it takes its
# own files and nothing of the installed copy, whose Uninstall entry, shortcut, logon entry and
# tray registration stay. An uninstall while another program holds a program file open says so,
# answers 2 and leaves the copy whole, running again as it was; run again, it finishes, and the
# user's files stay as they were.
#   folders.sh PROBE.exe DIST SETUP.exe SHELLREAD.exe ...
set -euo pipefail
SCENARIO=setup_folders PROBE=$1 DIST=$2 SETUP=$3 SHELLREAD=$4
. "$(dirname "$0")/setup_lib.sh"

fresh_prefix
FIRST="$LOCALAPPDATA_WIN\\Programs\\Nudgewell"
FIRST_DIR=$(unix_of "$FIRST")
OWN_DIR="$WORK/Meine Dateien"
OWN=$(winpath "$OWN_DIR")
COPY_DIR="$WORK/Sicherung/Nudgewell"
COPY=$(winpath "$COPY_DIR")

installed_here() {  # installed_here INSTDIR_WIN: the entry, shortcut, logon entry and tray registration name it
  local dir=$1 lnk
  check_uninstall_entry "$dir"
  lnk=$(shellread shortcut Nudgewell)
  grep -qxF "TARGET $dir\\Nudgewell.exe" <<<"$lnk" || fail "Start-menu shortcut: $lnk"
  [ "$(reg_value "$RUN_KEY" Reminder)" = "SZ \"$dir\\Nudgewell.exe\"" ] || fail "Run value: $(reg_value "$RUN_KEY" Reminder)"
  [ "$(reg_value "$CLSID_KEY\\InprocServer32")" = "SZ $dir\\Perchlight.dll" ] \
    || fail "COM registration: $(reg_value "$CLSID_KEY\\InprocServer32")"
}
user_files() { (cd "$OWN_DIR" && find . -type f ! -name "$UNINSTALLER" ! -name Nudgewell.exe ! -name Perchlight.dll \
                 ! -name Nudgewell.mdb ! -name chimes.wav -exec md5sum {} + | sort); }

log "silent install into the default folder; the program runs there with reminders"
rc=$(run_setup /S)
[ "$rc" = 0 ] || fail "the setup answered $rc"
start_installed "$FIRST"
wait_desktop
PID=$(program_pid)
[ -n "$PID" ] || fail "the installed program did not start"
PROGRAM_PIDS+=("$PID")
MDB="$(winpath "$FIRST_DIR/Nudgewell.mdb")"
sql "insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values ('$(date -d tomorrow +%F)', '0930', 'Zahnarzt, Karte mitnehmen', '0', 'A')" >/dev/null
cp "$FIRST_DIR/Nudgewell.mdb" "$WORK/reminders.before"

log "silently into a folder of the user's own: the reminders move with the program"
mkdir -p "$OWN_DIR/Fotos"
head -c 3000000 /dev/urandom >"$OWN_DIR/Urlaub.mov"
head -c 1000000 /dev/urandom >"$OWN_DIR/Fotos/Strand.jpg"
# Another program's uninstaller under the name setups used to give theirs.
cp "$PROBE" "$OWN_DIR/uninstall.exe"
user_files >"$WORK/own.before"
watch_exit "$PID" "$WORK/first.exit"
WATCHER=$!
rc=$(run_setup /S "/D=$OWN")
[ "$rc" = 0 ] || fail "the setup answered $rc"
wait "$WATCHER" || true
[ "$(cat "$WORK/first.exit")" = "EXIT 0" ] || fail "the copy in the first folder did not close: $(cat "$WORK/first.exit")"
for f in Nudgewell.exe Perchlight.dll chimes.wav; do
  same_file "$DIST/$f" "$OWN_DIR/$f" || fail "$f is not the built one in $OWN_DIR"
done
same_file "$WORK/reminders.before" "$OWN_DIR/Nudgewell.mdb" || fail "the reminders did not move into the new folder"
[ ! -e "$FIRST_DIR" ] || fail "the first folder stays, holding: $(ls -A "$FIRST_DIR")"
installed_here "$OWN"
user_files | cmp -s - "$WORK/own.before" || fail "the setup changed the user's files: $(user_files | diff "$WORK/own.before" - || true)"
PID=$(program_pid "$PID")
[ -n "$PID" ] || fail "the program did not start again in the new folder"
PROGRAM_PIDS+=("$PID")
icon_center >/dev/null

log "a copy of the installed folder made elsewhere is uninstalled: it takes only itself"
mkdir -p "$(dirname "$COPY_DIR")"
cp -r "$OWN_DIR" "$COPY_DIR"
registration() { local k; for k in "$CLSID_KEY" "$PROGID_KEY" "$TYPELIB_KEY"; do
  echo "$k $(reg_key "$k") $(classes_key "${k#Software\\Classes\\}")"; done; }
registration >"$WORK/registration.before"
grep -q ' KEY KEY$' "$WORK/registration.before" || fail "the installed copy's registration is not there: $(cat "$WORK/registration.before")"
run_uninstaller "$COPY" /S
for f in Nudgewell.exe Perchlight.dll chimes.wav; do
  [ ! -e "$COPY_DIR/$f" ] || fail "the copy's uninstall left $f"
done
uninstaller_goes "$COPY_DIR"
installed_here "$OWN"
registration | cmp -s - "$WORK/registration.before" \
  || fail "the copy's uninstall took the installed copy's registration: $(registration | diff "$WORK/registration.before" - || true)"
has_window --pid "$PID" --class "$FORM" --title Nudgewell || fail "the copy's uninstall closed the installed copy"

log "a program file another program holds open: the uninstall says so, changes nothing and can be run again"
(exec wine "$SHELLREAD" hold "$OWN\\chimes.wav" "$(winpath "$WORK/release")" >"$WORK/hold.out" 2>/dev/null) &
HOLDER=$!
LAUNCHERS+=($HOLDER)
for _ in $(seq 1 100); do grep -q HELD "$WORK/hold.out" 2>/dev/null && break; sleep 0.1; done
grep -q HELD "$WORK/hold.out" || fail "could not hold chimes.wav open: $(cat "$WORK/hold.out")"
out=$(run_command "$(quiet_uninstall_command)")
[ "$out" = "EXIT 2" ] || fail "the uninstall that could not remove chimes.wav answered: $out"
for f in Nudgewell.exe Perchlight.dll chimes.wav Nudgewell.mdb "$UNINSTALLER"; do
  [ -e "$OWN_DIR/$f" ] || fail "the uninstall that could not finish took $f"
done
installed_here "$OWN"
# It closed the program to look at the files, and starts it again as it was.
PID=$(program_pid "$PID")
[ -n "$PID" ] || fail "the uninstall that could not finish left the program closed"
PROGRAM_PIDS+=("$PID")
touch "$WORK/release"
wait "$HOLDER" || true

log "uninstall from the user's folder: their files stay as they were"
run_uninstaller "$OWN" /S /DELETEREMINDERS
uninstaller_goes "$OWN_DIR"
for f in "${PROGRAM_FILES[@]}"; do
  [ ! -e "$OWN_DIR/$f" ] || fail "the uninstall left $f"
done
user_files | cmp -s - "$WORK/own.before" || fail "the uninstall changed the user's files: $(user_files | diff "$WORK/own.before" - || true)"
[ "$(shellread shortcut Nudgewell)" = NONE ] || fail "the Start-menu shortcut stays"
log "PASS"
