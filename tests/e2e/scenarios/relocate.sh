#!/usr/bin/env bash
# The program registers its tray component from its own folder at every start: started from a
# folder, then closed, moved elsewhere and started again, the class's in-process server names
# the new folder, and the icon comes up from there.
#   relocate.sh PROBE.exe DIST
set -euo pipefail
SCENARIO=relocate PROBE=$1 DIST=$2
. "$(dirname "$0")/lib.sh"

CLSID_KEY='HKCU\Software\Classes\CLSID\{8EAD24E7-C1DD-11D4-B23E-0050BA89392C}\InprocServer32'
server_path() {
  wine reg query "$CLSID_KEY" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p' || true
}
same_path() {  # Windows paths compare without regard to case
  [ "$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]')" = "$(printf '%s' "$2" | tr '[:upper:]' '[:lower:]')" ]
}

# Starts the program from $FOLDER, waits for it to be up, and checks the registration.
start_and_check() {
  start_resident  # in a desktop of its own each time: the last one went with the program
  probe wait-icon --timeout 30000 >/dev/null || fail "the icon did not come up from $FOLDER"
  local want got
  want=$(winpath "$FOLDER/Perchlight.dll")
  got=$(server_path)
  log "InprocServer32: $got"
  same_path "$got" "$want" || fail "InprocServer32 is '$got', expected '$want'"
}

make_folder
save_run_value
log "first start, from $FOLDER"
start_and_check
close_resident

MOVED="$WORK/Moved Somewhere Else"
mv "$FOLDER" "$MOVED"
FOLDER=$MOVED
MDB=$(winpath "$FOLDER/Nudgewell.mdb")
log "second start, from $FOLDER"
start_and_check
close_resident
log "PASS"
