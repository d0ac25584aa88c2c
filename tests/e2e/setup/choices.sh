#!/usr/bin/env bash
# The setup's choices and refusals, in a fresh prefix: a folder that cannot be written to gets a
# clear message and nothing is installed; a second setup while one runs is refused with a
# message; a copy that does not close when asked is ended after a few seconds; a folder with
# spaces and non-ASCII letters works, and /RUN starts the program from there; the uninstaller's
# switch deletes the reminders too, while a logon entry that starts another copy and a file of
# the user's in the folder stay, and so does a copy running from elsewhere; the interactive
# uninstaller asks on a page of its own before it removes anything and keeps them by default.
# Cancel asks before it ends the setup; a folder given that cannot be made is named as such; a
# folder given in quotes is refused with a message that says so, and 3.
#   choices.sh PROBE.exe DIST SETUP.exe SHELLREAD.exe
set -euo pipefail
SCENARIO=setup_choices PROBE=$1 DIST=$2 SETUP=$3 SHELLREAD=$4
. "$(dirname "$0")/setup_lib.sh"

fresh_prefix
DEFAULT_INSTDIR="$LOCALAPPDATA_WIN\\Programs\\Nudgewell"
SETUP_TITLE_PART='Nudgewell'
NOT_WRITABLE='This folder cannot be written to.'
NOT_MADE='This folder cannot be made'
QUIT='Are you sure you want to quit Nudgewell Setup?'
BUSY='Another Nudgewell setup is running. Finish it first, then try again.'
QUOTED='The folder after /D= must not be in quotes'

nothing_installed() {  # nothing_installed WHY
  [ "$(reg_key "$UNINSTALL_KEY")" = NONE ] || fail "$1: an Uninstall entry was written"
  [ "$(shellread shortcut Nudgewell)" = NONE ] || fail "$1: a Start-menu shortcut was made"
  [ ! -e "$LOCALAPPDATA_UNIX/Programs/Nudgewell" ] || fail "$1: the default folder was made"
}

# The setup's own window (a dialog) while it shows its pages.
setup_window() {  # setup_window PID
  wait_window --pid "$1" --class '#32770' --contains "$SETUP_TITLE_PART" --visible --timeout 30000
}
button_of() {  # button_of HWND TEXT: the line of the button with that text
  probe children "$1" | tr -d '\r' | awk -v t="text=$2" '{ s = $0; gsub(/&/, "", s) } /class=Button/ && index(s, t) {print; exit}'
}
click_button() {  # click_button WINDOW_LINE TEXT
  local b
  b=$(button_of "$(hwnd_of "$1")" "$2")
  [ -n "$b" ] || fail "no button '$2'"
  read -r BX BY < <(center_of "$b")
  click_at "$BX" "$BY"
}
# Answers the message box that shows TEXT with its only button, after checking it says TEXT.
answer_box() {  # answer_box TEXT BUTTON
  local box
  box=$(probe wait --class '#32770' --contains "$1" --visible --timeout 30000 | tr -d '\r' | grep '^WINDOW' | head -n 1) \
    || fail "no message saying: $1"
  click_button "$box" "$2"
  probe wait --class '#32770' --contains "$1" --visible --gone --timeout 15000 >/dev/null || fail "the message stayed"
}
# Starts an interactive setup in the background; its exit code lands in the file named.
start_setup() {  # start_setup EXITFILE SWITCHES...
  local file=$1
  shift
  (run_setup "$@" >"$file") &
  LAUNCHERS+=($!)
}
wait_file() {  # wait_file FILE WHY
  local i
  for i in $(seq 1 300); do [ -s "$1" ] && return 0; sleep 0.1; done
  fail "$2"
}
setup_pid() {  # the process of the running setup whose window shows
  local line
  line=$(probe wait --class '#32770' --contains "$SETUP_TITLE_PART" --visible --timeout 30000 | tr -d '\r' | grep '^WINDOW' | head -n 1) \
    || fail "the setup showed no window"
  field pid "$line"
}

LOCKED_DIR="$WORK/Read only"
unlock() { unlock_dir "$LOCKED_DIR"; }
choices_cleanup() { local rc=$?; set +e; unlock; (exit "$rc"); setup_cleanup; }
trap choices_cleanup EXIT
lock_dir "$LOCKED_DIR"
LOCKED=$(winpath "$LOCKED_DIR")

log "silently into a folder that cannot be written to"
rc=$(run_setup /S "/D=$LOCKED")
[ "$rc" = 3 ] || fail "the setup answered $rc for a folder it cannot write to"
nothing_installed "the refused silent setup"

log "interactively into that folder: a clear message, and the folder page stays"
start_setup "$WORK/locked.exit" "/D=$LOCKED"
wait_desktop
page=$(setup_window "$(setup_pid)")
click_button "$page" Install
answer_box "$NOT_WRITABLE" OK
page=$(setup_window "$(field pid "$page")")
button_of "$(hwnd_of "$page")" Install | grep -q . || fail "the setup left the folder page after the refusal"
nothing_installed "the refused interactive setup"

log "a second setup while the first one runs is refused"
rc=$(run_setup /S)
[ "$rc" = 4 ] || fail "a second, silent setup answered $rc"
nothing_installed "the second silent setup"
start_setup "$WORK/second.exit" /D='C:\Elsewhere'
answer_box "$BUSY" OK
wait_file "$WORK/second.exit" "the refused second setup did not end"
[ "$(cat "$WORK/second.exit")" = 4 ] || fail "the second, interactive setup answered $(cat "$WORK/second.exit")"
[ ! -e "$WINEPREFIX/drive_c/Elsewhere" ] || fail "the second setup made its folder"
# Cancel asks first; No keeps the setup on its page, Yes ends it.
click_button "$page" Cancel
answer_box "$QUIT" No
page=$(setup_window "$(field pid "$page")")
button_of "$(hwnd_of "$page")" Install | grep -q . || fail "the setup left the folder page after Cancel and No"
click_button "$page" Cancel
answer_box "$QUIT" Yes
wait_file "$WORK/locked.exit" "the first setup did not end on Cancel"
[ "$(cat "$WORK/locked.exit")" = 1 ] || fail "a cancelled setup answered $(cat "$WORK/locked.exit")"
nothing_installed "the cancelled setup"
[ -z "$(ls -A "$LOCKED_DIR")" ] || fail "the refused setups left files in the locked folder"
unlock

log "interactively into a folder that cannot be made: the folder page says so"
printf 'not a folder' >"$WINEPREFIX/drive_c/afile.txt"
start_setup "$WORK/notmade.exit" '/D=C:\afile.txt\Nudgewell'
answer_box "$NOT_MADE" OK
page=$(setup_window "$(setup_pid)")
click_button "$page" Cancel
answer_box "$QUIT" Yes
wait_file "$WORK/notmade.exit" "the setup did not end on Cancel"
[ "$(cat "$WORK/notmade.exit")" = 1 ] || fail "the cancelled setup answered $(cat "$WORK/notmade.exit")"
nothing_installed "the setup into a folder that cannot be made"

log "interactively with the folder in quotes: the setup says why it refuses it, and ends with 3"
start_setup "$WORK/quoted.exit" "\"/D=$(winpath "$WORK")\\Some Folder\""
answer_box "$QUOTED" OK
wait_file "$WORK/quoted.exit" "the setup did not end after saying why"
[ "$(cat "$WORK/quoted.exit")" = 3 ] || fail "the setup given a quoted folder answered $(cat "$WORK/quoted.exit")"
nothing_installed "the setup given a quoted folder"
[ ! -e "$WORK/Some Folder" ] || fail "the setup given a quoted folder made it"

log "a copy that does not close when asked is ended after a few seconds"
(exec wine "$SHELLREAD" hung "$(winpath "$WORK/hung.log")" >/dev/null 2>&1) &
LAUNCHERS+=($!)
hung=$(wait_window --class "$FORM" --title Nudgewell --hidden --timeout 30000)
watch_exit "$(field pid "$hung")" "$WORK/hung.exit"
WATCHER=$!

log "silently into a folder with spaces and non-ASCII letters, started at the end"
DIR="$WORK/Mes programmes/Nüdgewell – Erinnerungen"
mkdir -p "$(dirname "$DIR")"
INSTDIR=$(winpath "$DIR")
rc=$(run_setup /S /RUN "/D=$INSTDIR")
[ "$rc" = 0 ] || fail "the setup answered $rc"
wait "$WATCHER" || true
grep -qx WM_CLOSE "$WORK/hung.log" 2>/dev/null || fail "the hung copy was not asked to close first"
# Ended by force, with the code the setup gives it; one that closes by itself answers 0.
[ "$(cat "$WORK/hung.exit")" = "EXIT 1" ] || fail "the hung copy was not ended: $(cat "$WORK/hung.exit")"
for f in "${PROGRAM_FILES[@]}"; do
  same_file "$DIST/$f" "$DIR/$f" || fail "$f is not the built one in $DIR"
done
lnk=$(shellread shortcut Nudgewell)
grep -qxF "TARGET $INSTDIR\\Nudgewell.exe" <<<"$lnk" || fail "Start-menu shortcut: $lnk"
check_uninstall_entry "$INSTDIR"
PID=$(program_pid)
[ -n "$PID" ] || fail "/RUN did not start the program"
PROGRAM_PIDS+=("$PID")
icon_center >/dev/null
for _ in $(seq 1 50); do [ "$(reg_value "$RUN_KEY" Reminder)" != NONE ] && break; sleep 0.2; done
[ "$(reg_value "$RUN_KEY" Reminder)" = "SZ \"$INSTDIR\\Nudgewell.exe\"" ] || fail "Run value: $(reg_value "$RUN_KEY" Reminder)"
[ "$(reg_value "$CLSID_KEY\\InprocServer32")" = "SZ $INSTDIR\\Perchlight.dll" ] \
  || fail "COM registration: $(reg_value "$CLSID_KEY\\InprocServer32")"

log "uninstall with the switch that deletes the reminders"
# The logon entry now starts a copy elsewhere (a portable one), and the user keeps a file of
# their own in the folder: neither is the uninstaller's to take.
OTHER='"C:\Portable\Nudgewell\Nudgewell.exe"'
wine reg add "HKCU\\$RUN_KEY" /v Reminder /t REG_SZ /d "$OTHER" /f >/dev/null
printf 'my notes\n' >"$DIR/notes.txt"
# And a copy that runs from another folder is not the uninstaller's to close.
(exec wine "$SHELLREAD" hung "$(winpath "$WORK/other.log")" >/dev/null 2>&1) &
LAUNCHERS+=($!)
for _ in $(seq 1 100); do
  other=$(probe windows --class "$FORM" --title Nudgewell --hidden | tr -d '\r' | grep '^WINDOW' | grep -v "pid=$PID " | head -n 1 || true)
  [ -n "$other" ] && break
  sleep 0.1
done
[ -n "$other" ] || fail "the other copy did not start"
# The last minute checked, which the program keeps in the user's settings beside the file's.
wine reg add 'HKCU\Software\Nudgewell' /v LastChecked /t REG_BINARY /d 4e574c43 /f >/dev/null
run_uninstaller "$INSTDIR" /S /DELETEREMINDERS
[ "$(reg_value 'Software\Nudgewell' LastChecked)" = NONE ] || fail "the last minute checked stays without the reminders"
has_window --pid "$(field pid "$other")" --class "$FORM" --title Nudgewell \
  || fail "the uninstaller closed a copy that runs from elsewhere"
[ ! -s "$WORK/other.log" ] || fail "the uninstaller asked a copy that runs from elsewhere to close"
wait_exit "$PID" 15000 || fail "the program still runs after the uninstall"
uninstaller_goes "$DIR"
[ "$(ls -A "$DIR")" = notes.txt ] || fail "the program folder holds: $(ls -A "$DIR")"
[ "$(reg_value "$RUN_KEY" Reminder)" = "SZ $OTHER" ] || fail "the other copy's Run value went: $(reg_value "$RUN_KEY" Reminder)"
[ "$(shellread shortcut Nudgewell)" = NONE ] || fail "the Start-menu shortcut stays"
[ "$(reg_key "$CLSID_KEY")" = NONE ] || fail "the COM registration stays"

log "the interactive uninstaller asks about the reminders, and keeps them by default"
rc=$(run_setup /S "/D=$INSTDIR")
[ "$rc" = 0 ] || fail "the setup answered $rc"
rm "$DIR/notes.txt"
wine reg add 'HKCU\Software\Nudgewell' /v LastChecked /t REG_BINARY /d 4e574c43 /f >/dev/null
wine "$INSTDIR\\$UNINSTALLER" >/dev/null 2>&1 &
LAUNCHERS+=($!)
confirm=$(wait_window --class '#32770' --contains 'Nudgewell Uninstall' --visible --timeout 30000)
click_button "$confirm" Next
# Its own page of the uninstaller's window, before anything is removed.
question=$(wait_window --class '#32770' --contains 'Delete your reminders too?' --visible --timeout 30000)
button_of "$(hwnd_of "$question")" Uninstall | grep -q . || fail "the question about the reminders is not a page with the Uninstall button"
for f in "${PROGRAM_FILES[@]}" "$UNINSTALLER"; do
  [ -e "$DIR/$f" ] || fail "$f went before the question about the reminders was answered"
done
probe wait-foreground "$(hwnd_of "$question")" --timeout 10000 >/dev/null || fail "the question is not in front"
xdotool key Return  # the default answer
for _ in $(seq 1 300); do [ "$(reg_key "$UNINSTALL_KEY")" = NONE ] && break; sleep 0.2; done
[ "$(reg_key "$UNINSTALL_KEY")" = NONE ] || fail "the interactive uninstall did not finish"
done_page=$(wait_window --class '#32770' --contains 'Nudgewell Uninstall' --visible --timeout 30000)
click_button "$done_page" Close
uninstaller_goes "$DIR"
[ "$(ls -A "$DIR")" = Nudgewell.mdb ] || fail "after the default answer the folder holds: $(ls -A "$DIR")"
[ "$(reg_value 'Software\Nudgewell' LastChecked)" != NONE ] || fail "the last minute checked went with the reminders kept"

log "without the user's file and the reminders the folder goes too"
rc=$(run_setup /S "/D=$INSTDIR")
[ "$rc" = 0 ] || fail "the setup answered $rc"
run_uninstaller "$INSTDIR" /S /DELETEREMINDERS
for _ in $(seq 1 50); do [ ! -e "$DIR" ] && break; sleep 0.2; done
[ ! -e "$DIR" ] || fail "the emptied program folder stays: $(ls -A "$DIR")"

log "interactively into the default folder: the last page starts the program, its box ticked from the start"
start_setup "$WORK/interactive.exit"
page=$(setup_window "$(setup_pid)")
click_button "$page" Install
finish=$(probe wait --class '#32770' --contains 'Start Nudgewell' --visible --timeout 60000 | tr -d '\r' | grep '^WINDOW' | head -n 1) \
  || fail "the setup did not reach its last page"
click_button "$finish" Finish
wait_file "$WORK/interactive.exit" "the setup did not end on Finish"
[ "$(cat "$WORK/interactive.exit")" = 0 ] || fail "the interactive setup answered $(cat "$WORK/interactive.exit")"
PID=$(program_pid)
[ -n "$PID" ] || fail "the ticked box did not start the program"
PROGRAM_PIDS+=("$PID")
[ "$(reg_value "$UNINSTALL_KEY" InstallLocation)" = "SZ $DEFAULT_INSTDIR" ] \
  || fail "the interactive setup went to $(reg_value "$UNINSTALL_KEY" InstallLocation)"
log "PASS"
