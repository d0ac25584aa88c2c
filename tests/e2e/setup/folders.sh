#!/usr/bin/env bash
# The setup in folders that hold more than the program, in a fresh prefix: a folder the user
# picked that already holds files of theirs (one in a subfolder) gets the program beside them,
# its Uninstall entry counts only the program's size, and the uninstaller leaves those files as
# they were; after a second setup into that folder, the uninstaller of the copy left in the
# first folder takes away its own files and nothing of the copy installed later: its Uninstall
# entry and its Start-menu shortcut stay; an uninstall that cannot remove a program file another
# program holds open says so and keeps the uninstaller and its entry to be run again.
#   folders.sh PROBE.exe DIST SETUP.exe SHELLREAD.exe
set -euo pipefail
SCENARIO=setup_folders PROBE=$1 DIST=$2 SETUP=$3 SHELLREAD=$4
. "$(dirname "$0")/setup_lib.sh"

fresh_prefix
FIRST="$LOCALAPPDATA_WIN\\Programs\\Nudgewell"
FIRST_DIR=$(unix_of "$FIRST")
OWN_DIR="$WORK/Meine Dateien"
OWN=$(winpath "$OWN_DIR")

# Runs an uninstaller in its folder and waits for it to end: the uninstall of a copy whose
# Uninstall entry is not its own has no entry going to wait for.
uninstall_in_place() {  # uninstall_in_place INSTDIR_WIN SWITCHES...
  local dir=$1 out
  shift
  out=$(wine "$SHELLREAD" run "\"$dir\\uninstall.exe\" $* _?=$dir" 2>/dev/null </dev/null | tr -d '\r')
  [ "$out" = "EXIT 0" ] || fail "the uninstaller in $dir answered: $out"
}

log "silent install into the default folder"
rc=$(run_setup /S)
[ "$rc" = 0 ] || fail "the setup answered $rc"

log "silently into a folder that already holds the user's files"
mkdir -p "$OWN_DIR/Fotos"
head -c 3000000 /dev/urandom >"$OWN_DIR/Urlaub.mov"
head -c 1000000 /dev/urandom >"$OWN_DIR/Fotos/Strand.jpg"
(cd "$OWN_DIR" && find . -type f -exec md5sum {} + | sort) >"$WORK/own.before"
rc=$(run_setup /S "/D=$OWN")
[ "$rc" = 0 ] || fail "the setup answered $rc"
for f in "${PROGRAM_FILES[@]}"; do
  same_file "$DIST/$f" "$OWN_DIR/$f" || fail "$f is not the built one in $OWN_DIR"
done
check_uninstall_entry "$OWN"
lnk=$(shellread shortcut Nudgewell)
grep -qxF "TARGET $OWN\\Nudgewell.exe" <<<"$lnk" || fail "Start-menu shortcut: $lnk"

log "the uninstaller of the copy left in the first folder takes only that copy"
uninstall_in_place "$FIRST" /S
for f in Nudgewell.exe Perchlight.dll chimes.wav; do
  [ ! -e "$FIRST_DIR/$f" ] || fail "the uninstall left $f in the first folder"
done
[ -f "$FIRST_DIR/Nudgewell.mdb" ] || fail "the uninstall did not keep the first folder's reminders"
[ "$(reg_key "$UNINSTALL_KEY")" = KEY ] || fail "the first folder's uninstall took the Uninstall entry of the copy installed later"
check_uninstall_entry "$OWN"
lnk=$(shellread shortcut Nudgewell)
grep -qxF "TARGET $OWN\\Nudgewell.exe" <<<"$lnk" || fail "the first folder's uninstall took the shortcut of the copy installed later: $lnk"

log "a program file another program holds open: the uninstall says so and can be run again"
(exec wine "$SHELLREAD" hold "$OWN\\chimes.wav" "$(winpath "$WORK/release")" >"$WORK/hold.out" 2>/dev/null) &
HOLDER=$!
LAUNCHERS+=($HOLDER)
for _ in $(seq 1 100); do grep -q HELD "$WORK/hold.out" 2>/dev/null && break; sleep 0.1; done
grep -q HELD "$WORK/hold.out" || fail "could not hold chimes.wav open: $(cat "$WORK/hold.out")"
out=$(wine "$SHELLREAD" run "\"$OWN\\uninstall.exe\" /S _?=$OWN" 2>/dev/null </dev/null | tr -d '\r')
[ "$out" = "EXIT 2" ] || fail "the uninstall that could not remove chimes.wav answered: $out"
[ -e "$OWN_DIR/chimes.wav" ] || fail "chimes.wav went although it was held open"
[ ! -e "$OWN_DIR/Nudgewell.exe" ] || fail "the uninstall left Nudgewell.exe"
[ "$(reg_value "$UNINSTALL_KEY" UninstallString)" = "SZ \"$OWN\\uninstall.exe\"" ] \
  || fail "the Uninstall entry went, from which to finish the uninstall: $(reg_value "$UNINSTALL_KEY" UninstallString)"
touch "$WORK/release"
wait "$HOLDER" || true
# The uninstaller is still there to run again, and now finishes.

log "uninstall from the user's folder: their files stay as they were"
run_uninstaller "$OWN" /S /DELETEREMINDERS
for f in "${PROGRAM_FILES[@]}" uninstall.exe; do
  [ ! -e "$OWN_DIR/$f" ] || fail "the uninstall left $f"
done
(cd "$OWN_DIR" && find . -type f -exec md5sum {} + | sort) >"$WORK/own.after"
cmp -s "$WORK/own.before" "$WORK/own.after" || fail "the uninstall changed the user's files: $(diff "$WORK/own.before" "$WORK/own.after")"
[ "$(shellread shortcut Nudgewell)" = NONE ] || fail "the Start-menu shortcut stays"
log "PASS"
