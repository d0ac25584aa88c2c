#!/usr/bin/env bash
# A setup that is refused or fails takes back what it did and nothing else, and the uninstaller
# knows its program under any spelling of its path, in a fresh prefix: a silent setup refused for
# a folder it cannot write to leaves the installed copy's shortcut, Uninstall entry and files
# alone; a copy started by its 8.3 path writes its logon entry that way, and the uninstaller
# still takes it away; a setup that fails in a folder holding reminders kept from an uninstall
# keeps them byte for byte. Folders it cannot use (no such drive, a file in the way, a path too
# long, another program's files where the setup would put its own) get 3 and nothing written,
# and a newer Nudgewell installed gets 5 from a silent setup and stays, as its version compares in
# all four parts (an older one, the release before among them, is upgraded); a folder given with
# /D= in quotes gets 3 and nothing written.
#   recovery.sh PROBE.exe DIST SETUP.exe SHELLREAD.exe
set -euo pipefail
SCENARIO=setup_recovery PROBE=$1 DIST=$2 SETUP=$3 SHELLREAD=$4
. "$(dirname "$0")/setup_lib.sh"

LOCKED_DIR="$WORK/Read only"
recovery_cleanup() { local rc=$?; set +e; unlock_dir "$LOCKED_DIR"; (exit "$rc"); setup_cleanup; }
trap recovery_cleanup EXIT
lock_dir "$LOCKED_DIR"

fresh_prefix
INSTDIR='C:\users\'"$(id -un)"'\AppData\Local\Programs\Nudgewell'
DIR=$(unix_of "$INSTDIR")

log "silent install into the default folder"
rc=$(run_setup /S)
[ "$rc" = 0 ] || fail "the setup answered $rc"
desktop_untouched

log "a refused setup elsewhere leaves the installed copy as it was"
rc=$(run_setup /S "/D=$(winpath "$LOCKED_DIR")\\Nudgewell")
[ "$rc" = 3 ] || fail "the setup answered $rc for a folder it cannot write to"
[ "$(reg_key "$UNINSTALL_KEY")" = KEY ] || fail "the refused setup took away the installed copy's Uninstall entry"
check_uninstall_entry "$INSTDIR"
lnk=$(shellread shortcut Nudgewell)
grep -qxF "TARGET $INSTDIR\\Nudgewell.exe" <<<"$lnk" || fail "the refused setup took the Start-menu shortcut: $lnk"
for f in "${PROGRAM_FILES[@]}"; do
  same_file "$DIST/$f" "$DIR/$f" || fail "the refused setup changed $f of the installed copy"
done

log "folders the setup cannot use are refused before anything is written, the installed copy left as it was"
OTHER_DIR="$WORK/Andere"
mkdir -p "$OTHER_DIR"
printf 'not a folder' >"$WINEPREFIX/drive_c/afile.txt"
long=$(winpath "$WORK")
while [ ${#long} -lt 236 ]; do long="$long\\Erinnerungen"; done
long=${long:0:236}
longer=$long
while [ ${#longer} -lt 301 ]; do longer="$longer\\Erinnerungen"; done
longer=${longer:0:301}
# folder given | what lies in it beforehand (another program's file), "" for none
refusals=(
  'Q:\Nudgewell|'
  'C:\afile.txt\Nudgewell|'
  "$long|"
  "$longer|"
  "$(winpath "$OTHER_DIR")\\Sounds|chimes.wav"
  "$(winpath "$OTHER_DIR")\\Tools|Nudgewell-uninstall.exe"
  "$(winpath "$OTHER_DIR")\\Apps|Nudgewell.exe"
)
for case in "${refusals[@]}"; do
  folder=${case%|*} file=${case##*|}
  unix=$(unix_of "$folder")
  if [ -n "$file" ]; then
    mkdir -p "$unix"
    cp "$PROBE" "$unix/$file"
    (cd "$unix" && md5sum -- *) >"$WORK/other.before"
  fi
  rc=$(run_setup /S "/D=$folder")
  [ "$rc" = 3 ] || fail "the setup answered $rc for $folder ${file:+(holding $file of another program)}"
  if [ -n "$file" ]; then
    (cd "$unix" && md5sum -- *) | cmp -s - "$WORK/other.before" || fail "the refused setup changed the files in $folder: $(ls -A "$unix")"
  else
    [ ! -e "$unix" ] || fail "the refused setup made $folder"
  fi
  check_uninstall_entry "$INSTDIR"
  for f in "${PROGRAM_FILES[@]}"; do
    same_file "$DIST/$f" "$DIR/$f" || fail "the setup refused for $folder changed $f of the installed copy"
  done
done

log "a newer Nudgewell installed: a silent setup refuses to replace it"
newer_copy "$DIR/Nudgewell.exe" "$WORK/newer.exe"
cp "$WORK/newer.exe" "$DIR/Nudgewell.exe"
rc=$(run_setup /S)
[ "$rc" = 5 ] || fail "the setup answered $rc over a newer Nudgewell"
same_file "$WORK/newer.exe" "$DIR/Nudgewell.exe" || fail "the setup replaced the newer Nudgewell"
cp "$DIST/Nudgewell.exe" "$DIR/Nudgewell.exe"

log "the setup compares all four parts of the installed copy's version with its own"
IFS=. read -r VA VB VC VD <<<"$EXPECTED_VERSION"
[ "$VA" -gt 1 ] || { [ "$VA" = 1 ] && [ $((VB + VC + VD)) -gt 0 ]; } \
  || fail "the product still says $EXPECTED_VERSION, the version of the release before"
# installed version | what a silent setup answers over it
versions=(
  "1.0.0.0|0"                            # the release before, which said 1.0.0.0 in every file
  "$VA.$VB.$VC.$VD|0"                    # this one again
  "$VA.$VB.$VC.$((VD + 1))|5"            # newer only in its last part
  "$VA.$((VB + 1)).0.0|5"
)
[ "$VB" = 0 ] || versions+=("$VA.$((VB - 1)).65535.65535|0")  # older, for all its higher last parts
for case in "${versions[@]}"; do
  installed=${case%|*} want=${case##*|}
  for f in Nudgewell.exe Perchlight.dll; do version_copy "$DIST/$f" "$DIR/$f" "$installed"; done
  cp "$DIR/Nudgewell.exe" "$WORK/installed.exe"
  wine reg add "HKCU\\$UNINSTALL_KEY" /v DisplayVersion /t REG_SZ /d "$installed" /f >/dev/null
  rc=$(run_setup /S)
  [ "$rc" = "$want" ] || fail "the setup answered $rc over an installed $installed (expected $want)"
  if [ "$want" = 0 ]; then
    for f in Nudgewell.exe Perchlight.dll; do
      same_file "$DIST/$f" "$DIR/$f" || fail "the setup over $installed did not put in its own $f"
    done
    check_uninstall_entry "$INSTDIR"  # DisplayVersion says this setup's version now
  else
    same_file "$WORK/installed.exe" "$DIR/Nudgewell.exe" || fail "the setup replaced the newer $installed"
    [ "$(reg_value "$UNINSTALL_KEY" DisplayVersion)" = "SZ $installed" ] || fail "the refused setup rewrote DisplayVersion"
  fi
done
for f in Nudgewell.exe Perchlight.dll; do cp "$DIST/$f" "$DIR/$f"; done
wine reg add "HKCU\\$UNINSTALL_KEY" /v DisplayVersion /t REG_SZ /d "$EXPECTED_VERSION" /f >/dev/null

log "a folder given with /D= in quotes is refused with 3, and nothing is written"
QUOTED_DIR="$WORK/Some Folder"
for given in "\"/D=$(winpath "$QUOTED_DIR")\"" "/D=\"$(winpath "$QUOTED_DIR")\""; do
  rc=$(run_setup /S "$given")
  [ "$rc" = 3 ] || fail "the setup answered $rc for $given"
  [ ! -e "$QUOTED_DIR" ] || fail "the setup given $given made the folder"
  check_uninstall_entry "$INSTDIR"
  for f in "${PROGRAM_FILES[@]}"; do
    same_file "$DIST/$f" "$DIR/$f" || fail "the setup given $given changed $f of the installed copy"
  done
done

log "started by its 8.3 path, the program is still this folder's to the uninstaller"
short=$(shellread short "$INSTDIR\\Nudgewell.exe")
[[ "$short" =~ ^SHORT\ (.+)$ ]] || fail "no 8.3 path: $short"
SHORT=${BASH_REMATCH[1]}
[ "${SHORT,,}" != "${INSTDIR,,}\\nudgewell.exe" ] || fail "the folder has no 8.3 spelling to test with"
(cd "$DIR" && exec wine "$SHORT" >/dev/null 2>&1) &
LAUNCHERS+=($!)
wait_desktop
PID=$(program_pid)
[ -n "$PID" ] || fail "the program did not start by its 8.3 path"
PROGRAM_PIDS+=("$PID")
icon_center >/dev/null
run_value=$(reg_value "$RUN_KEY" Reminder)
[ "$run_value" != "SZ \"$INSTDIR\\Nudgewell.exe\"" ] || fail "the program wrote its long path; the 8.3 case is not tested"
[ "$run_value" != NONE ] || fail "the program wrote no Run value"
cp "$DIR/Nudgewell.mdb" "$WORK/reminders.before"
run_uninstaller "$INSTDIR" /S
wait_exit "$PID" 15000 || fail "the program still runs after the uninstall"
uninstaller_goes "$DIR"
[ "$(reg_value "$RUN_KEY" Reminder)" = NONE ] || fail "the logon entry stays: $(reg_value "$RUN_KEY" Reminder)"
[ "$(ls -A "$DIR")" = Nudgewell.mdb ] || fail "the program folder holds: $(ls -A "$DIR")"

log "a setup that fails in a folder of kept reminders keeps them"
# Something in the way of a program file makes the copy fail.
mkdir "$DIR/Perchlight.dll"
rc=$(run_setup /S)
[ "$rc" = 2 ] || fail "the setup answered $rc where it could not write a program file"
same_file "$WORK/reminders.before" "$DIR/Nudgewell.mdb" || fail "the failed setup did not keep the reminders"
[ "$(ls -A "$DIR" | sort | tr '\n' ' ')" = "Nudgewell.mdb Perchlight.dll " ] || fail "the failed setup left: $(ls -A "$DIR")"
[ "$(reg_key "$UNINSTALL_KEY")" = NONE ] || fail "the failed setup wrote an Uninstall entry"
[ "$(shellread shortcut Nudgewell)" = NONE ] || fail "the failed setup made a Start-menu shortcut"
rmdir "$DIR/Perchlight.dll"

log "the next setup there installs over the kept reminders"
rc=$(run_setup /S)
[ "$rc" = 0 ] || fail "the setup answered $rc"
same_file "$WORK/reminders.before" "$DIR/Nudgewell.mdb" || fail "the setup replaced the kept reminders"
check_uninstall_entry "$INSTDIR"
desktop_untouched
log "PASS"
