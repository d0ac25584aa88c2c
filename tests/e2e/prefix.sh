#!/usr/bin/env bash
# The end-to-end scenarios' Wine prefix: booted once (a fresh one with --fresh), with the fonts
# and stand-in faces the windows need, and then copied by every scenario into a prefix of its own
# (lib.sh). Boots under a display of its own, so it may run beside anything else.
#   prefix.sh TEMPLATE_DIR [--fresh]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
template=${1:?template folder}
mkdir -p "$(dirname "$template")"
# Several scenarios may start at once and find no template: one makes it, the others wait.
exec 9>"$template.lock"
flock 9
if [ "${2:-}" = --fresh ] || [ ! -f "$template/.nwready" ]; then
  rm -rf "$template"
  WINEPREFIX=$template NUDGEWELL_USE_DISPLAY=0 "$top/scripts/with-display" true
  touch "$template/.nwready"
fi
