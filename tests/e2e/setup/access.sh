#!/usr/bin/env bash
# The setup over the folder of the earlier program, whose reminders are an Access Nudgewell.mdb:
# the setup keeps the file byte for byte, and the first start brings its reminders over and
# keeps the Access file beside the new one; a silent uninstall, which keeps the reminders,
# keeps the Access copy too.
#   access.sh PROBE.exe DIST SETUP.exe SHELLREAD.exe MAKENSIS NSI ICON FIXTURES
set -euo pipefail
SCENARIO=setup_access PROBE=$1 DIST=$2 SETUP=$3 SHELLREAD=$4 FIXTURES=$8
. "$(dirname "$0")/setup_lib.sh"
ACCESS="$FIXTURES/nw_v2000_basic.mdb"
[ -f "$ACCESS" ] || fail "the Access test files are not in $FIXTURES"

fresh_prefix
INSTDIR="$LOCALAPPDATA_WIN\\Programs\\Nudgewell"
DIR=$(unix_of "$INSTDIR")
mkdir -p "$DIR"
cp "$ACCESS" "$DIR/Nudgewell.mdb"
chmod u+w "$DIR/Nudgewell.mdb"

log "silent install over the Access file"
rc=$(run_setup /S)
[ "$rc" = 0 ] || fail "the setup answered $rc"
same_file "$ACCESS" "$DIR/Nudgewell.mdb" || fail "the setup changed the Access Nudgewell.mdb"
[ -f "$DIR/Nudgewell.exe" ] || fail "the setup put no program there"

log "the first start brings the reminders over"
start_installed "$INSTDIR"
box=$(probe wait --class '#32770' --contains 'Your 16 reminders were brought over' --visible --timeout 60000 | tr -d '\r' | grep '^WINDOW' | head -n 1) \
  || fail "the first start said nothing about the Access file"
PID=$(field pid "$box")
PROGRAM_PIDS+=("$PID")
same_file "$ACCESS" "$DIR/Nudgewell (Access).mdb" || fail "no Access copy byte for byte"
[ "$(head -c 15 "$DIR/Nudgewell.mdb")" = 'SQLite format 3' ] || fail "Nudgewell.mdb is not the new file"
probe terminate "$PID" >/dev/null 2>&1 || true
wait_exit "$PID" 15000 || fail "the program did not end"

log "a silent uninstall keeps the reminders and the Access copy"
reminders=$(sha256sum <"$DIR/Nudgewell.mdb")
run_uninstaller "$INSTDIR" /S
[ ! -f "$DIR/Nudgewell.exe" ] || fail "the program stayed"
[ "$(sha256sum <"$DIR/Nudgewell.mdb")" = "$reminders" ] || fail "the reminders changed or went"
same_file "$ACCESS" "$DIR/Nudgewell (Access).mdb" || fail "the Access copy went or changed"
log "PASS"
