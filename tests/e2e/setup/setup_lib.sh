# Shared by the setup scenarios, on top of the end-to-end helpers: a fresh Wine prefix of the
# scenario's own whose default desktop is the scenario's desktop (with a taskbar), so that the
# setup, the program it starts and the reader all meet there; the setup and its uninstaller;
# and readers of what they leave in the file system, the Start menu and the registry.
#   SCENARIO=name PROBE=nwprobe.exe DIST=program-folder SETUP=Nudgewell-setup.exe SHELLREAD=nwshellread.exe
SETUP=${SETUP:?}
SHELLREAD=${SHELLREAD:?}
E2E_FRESH_PREFIX=1  # made below, not copied from the run's
. "$(dirname "${BASH_SOURCE[0]}")/../scenarios/lib.sh"

# Non-ASCII folder names pass through Wine's command line as UTF-8.
export LC_ALL=C.UTF-8
export WINEPREFIX="$WORK/prefix" WINEARCH=win32 WINEDEBUG=-all
# A shortcut the setup makes would make Wine write a menu entry and icons for the Linux desktop,
# in the home folder every run shares: its menu builder stays off, and what reaches for the
# desktop's folders finds the scenario's own, which have to stay empty.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export XDG_DATA_HOME="$WORK/xdg/data" XDG_CONFIG_HOME="$WORK/xdg/config" XDG_CACHE_HOME="$WORK/xdg/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
desktop_untouched() {
  local left
  left=$(find "$WORK/xdg" -mindepth 1 \( -type f -o -type l \) -print | head -n 5)
  [ -z "$left" ] || fail "the setup wrote into the Linux desktop's folders: $left"
}

UNINSTALL_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\Nudgewell'
RUN_KEY='Software\Microsoft\Windows\CurrentVersion\Run'
CLSID_KEY='Software\Classes\CLSID\{8EAD24E7-C1DD-11D4-B23E-0050BA89392C}'
PROGID_KEY='Software\Classes\Tray.Perchlight'
TYPELIB_KEY='Software\Classes\TypeLib\{8EAD24E2-C1DD-11D4-B23E-0050BA89392C}'
PROGRAM_FILES=(Nudgewell.exe Perchlight.dll Nudgewell.mdb chimes.wav)
UNINSTALLER=Nudgewell-uninstall.exe

setup_cleanup() {
  local rc=$?
  trap - EXIT
  set +e  # the common clean-up below reads the scenario's result from $?
  # Everything of this scenario runs in its own prefix: ending its server ends exactly that.
  wineserver -k >/dev/null 2>&1
  # A failed run keeps its logs and screens, not the prefix: over half a gigabyte each, and
  # leftovers in the temporary folder invite clean-ups by hand that hit runs still going.
  [ "$rc" = 0 ] || [ "${NUDGEWELL_KEEP_PREFIX:-0}" = 1 ] || rm -rf "$WINEPREFIX"
  PROGRAM_PIDS=()
  (exit "$rc")
  cleanup
}
trap setup_cleanup EXIT

fresh_prefix() {
  log "a fresh Wine prefix"
  local rc=0
  wineboot -i >"$WORK/wineboot.log" 2>&1 || rc=$?
  wineserver -w >/dev/null 2>&1 || true
  [ "$rc" = 0 ] || fail "wineboot could not make the prefix (code $rc; $WORK/wineboot.log)"
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d "$DESK" /f >/dev/null
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "$DESK" /t REG_SZ /d "$SIZE" /f >/dev/null
  wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops\\$DESK" /v EnableShell /t REG_DWORD /d 1 /f >/dev/null
  # The profile folder is named after the user Wine sees ($USER when it is set, which need not be
  # the name `id -un` gives), so the prefix itself says where LocalAppData is.
  LOCALAPPDATA_WIN=$(wine cmd /c echo '%LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
  case $LOCALAPPDATA_WIN in
    [A-Za-z]:\\*) ;;
    *) fail "the fresh prefix names no LocalAppData folder ('$LOCALAPPDATA_WIN')" ;;
  esac
  LOCALAPPDATA_UNIX=$(unix_of "$LOCALAPPDATA_WIN")
  [ -d "$LOCALAPPDATA_UNIX" ] || fail "no LocalAppData folder in the fresh prefix ($LOCALAPPDATA_UNIX)"
}

# The Windows and the Unix spelling of a folder (Z: for paths outside the prefix).
unix_of() {  # unix_of WINPATH
  local p=$1
  case "$p" in
    [Cc]:\\*) p="$WINEPREFIX/drive_c/${p:3}" ;;
    [Zz]:\\*) p="/${p:3}" ;;
  esac
  echo "${p//\\//}"
}

shellread() { wine "$SHELLREAD" "$@" | tr -d '\r'; }
reg_value() { shellread reg "$1" "${2:-}"; }  # "SZ text", "DWORD n" or NONE
reg_key() { shellread reg "$1" --key; }       # KEY or NONE
classes_key() { shellread classes "$1" --key; }

# Runs the setup with its switches on one command line, as a user types them (a /D= folder with
# spaces unquoted, last), and answers its exit code once it is done.
run_setup() {
  local out
  out=$(run_command "\"$(winpath "$SETUP")\" $*")
  [[ "$out" =~ ^EXIT\ ([0-9]+)$ ]] || fail "the setup did not run: $out"
  echo "${BASH_REMATCH[1]}"
}

# The uninstall command of the Uninstall entry, as whatever uninstalls from there runs it: it
# answers its exit code once it is done.
quiet_uninstall_command() { local q; q=$(reg_value "$UNINSTALL_KEY" QuietUninstallString); echo "${q#SZ }"; }
run_command() {  # run_command COMMAND-LINE: EXIT code
  local file
  # Into a file, not a pipe: a program the command starts inherits the output and outlives it.
  file=$(mktemp "$WORK/run.XXXXXX")
  wine "$SHELLREAD" run "$1" >"$file" 2>/dev/null </dev/null || true
  tr -d '\r' <"$file"
}

# Uninstalls the copy in a folder silently the way its Uninstall entry does (in place, so that
# its exit code is the uninstall's), and checks it answered 0.
run_uninstaller() {  # run_uninstaller INSTDIR_WIN SWITCHES...
  local dir=$1 out
  shift
  out=$(run_command "\"$dir\\$UNINSTALLER\" $* _?=$dir")
  [ "$out" = "EXIT 0" ] || fail "the uninstaller in $dir answered: $out"
}

# Starts the installed program the way the Start menu would.
start_installed() {  # start_installed INSTDIR_WIN
  (cd "$(unix_of "$1")" && exec wine "$1\\Nudgewell.exe" >/dev/null 2>&1) &
  LAUNCHERS+=($!)
}

# Watches a process until it ends; its exit code then lands in the file named.
watch_exit() {  # watch_exit PID FILE
  (shellread exitcode "$1" 120000 >"$2") &
  LAUNCHERS+=($!)
}

# The process of the running program, waiting for its today's reminders window; "" when none
# came within the time.
program_pid() {  # program_pid [NOT_PID]
  local i line pid
  for i in $(seq 1 120); do
    while read -r line; do
      pid=$(field pid "$line")
      if [ -n "$pid" ] && [ "$pid" != "${1:-}" ]; then
        echo "$pid"
        return 0
      fi
    done < <(probe windows --class "$FORM" --title Nudgewell --hidden | tr -d '\r' | grep '^WINDOW')
    sleep 0.5
  done
  echo ""
}


same_file() { cmp -s "$1" "$2"; }

# A folder that exists and that this user may not write to: read-only, and for root (whom
# permissions do not stop) immutable as well; unlock_dir takes that back.
lock_dir() {  # lock_dir DIR
  mkdir -p "$1"
  chmod 555 "$1"
  [ "$(id -u)" != 0 ] || chattr +i "$1" 2>/dev/null || true
  if touch "$1/probe" 2>/dev/null; then
    fail "cannot make a folder this user may not write to here (root on a file system without chattr)"
  fi
}
unlock_dir() { chattr -i "$1" 2>/dev/null || true; chmod 755 "$1" 2>/dev/null || true; }

# Every value of the Uninstall entry, for the folder the program went to.
check_uninstall_entry() {  # check_uninstall_entry INSTDIR_WIN
  local dir=$1 name want got
  local -A want_of=(
    [DisplayName]="SZ Nudgewell"
    [DisplayVersion]="SZ $EXPECTED_VERSION"
    [Publisher]="SZ Kestrelby"
    [DisplayIcon]="SZ $dir\\Nudgewell.exe,0"
    [InstallLocation]="SZ $dir"
    [UninstallString]="SZ \"$dir\\$UNINSTALLER\" _?=$dir"
    [QuietUninstallString]="SZ \"$dir\\$UNINSTALLER\" /S _?=$dir"
    [NoModify]="DWORD 1"
    [NoRepair]="DWORD 1"
  )
  for name in "${!want_of[@]}"; do
    want=${want_of[$name]}
    got=$(reg_value "$UNINSTALL_KEY" "$name")
    [ "$got" = "$want" ] || fail "Uninstall entry $name is '$got', expected '$want'"
  done
  # The day of the install, as the system's clock had it (the run may have passed midnight).
  got=$(reg_value "$UNINSTALL_KEY" InstallDate)
  [ "$got" = "SZ $(date +%Y%m%d)" ] || [ "$got" = "SZ $(date -d yesterday +%Y%m%d)" ] \
    || fail "Uninstall entry InstallDate is '$got', expected today's date"
  # The size in KiB of the program's own files as the setup left them, reminders included;
  # whatever else of the user's lies in the folder is not the program's.
  got=$(reg_value "$UNINSTALL_KEY" EstimatedSize)
  local unix
  unix=$(unix_of "$dir")
  want=$(cd "$unix" && stat -c %s "${PROGRAM_FILES[@]}" "$UNINSTALLER" | awk '{ n += int(($1 + 1023) / 1024) } END { print n }')
  [[ "$got" =~ ^DWORD\ ([0-9]+)$ ]] || fail "EstimatedSize is '$got'"
  local kib=${BASH_REMATCH[1]}
  [ "$kib" -ge $((want * 9 / 10)) ] && [ "$kib" -le $((want * 11 / 10 + 4)) ] \
    || fail "EstimatedSize is $kib KiB, the program's files take $want KiB"
}

# A copy of a program file that says it is a newer version (99.0) in its fixed version block,
# as the file of a later Nudgewell would.
newer_copy() {  # newer_copy SOURCE DEST
  perl -0777 -pe 's/\xBD\x04\xEF\xFE(....)..../\xBD\x04\xEF\xFE$1\x00\x00\x63\x00/s or die "no version block\n"' "$1" >"$2"
}

# A copy of a program file whose fixed version block (file and product version) says A.B.C.D,
# as the file of another release would; its texts stay as they were.
version_copy() {  # version_copy SOURCE DEST A.B.C.D
  local a b c d
  IFS=. read -r a b c d <<<"$3"
  perl -0777 -pe 'BEGIN { ($ms, $ls) = (shift, shift) }
    s/\xBD\x04\xEF\xFE(....).{16}/"\xBD\x04\xEF\xFE$1" . pack("VVVV", $ms, $ls, $ms, $ls)/se or die "no version block\n"' \
    $(((a << 16) | b)) $(((c << 16) | d)) <"$1" >"$2"
}

# The uninstaller's own file goes a moment after it has ended (it keeps it open while it runs).
uninstaller_goes() {  # uninstaller_goes UNIX_DIR
  local i
  for i in $(seq 1 50); do [ ! -e "$1/$UNINSTALLER" ] && return 0; sleep 0.1; done
  fail "the uninstaller stays in $1 after it has ended"
}

# The entries of the user's temporary folder, a line each.
temp_entries() { ls -A "$(unix_of "$(wine cmd /c echo '%TEMP%' 2>/dev/null | tr -d '\r')")" | sort; }

# The version the program file itself carries, read from its version resource's text.
EXPECTED_VERSION=$(strings -el -n 3 "$DIST/Nudgewell.exe" | grep -A1 -x FileVersion | sed -n 2p)
