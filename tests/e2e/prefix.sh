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
if [ "${2:-}" = --fresh ] || [ ! -f "$template/.nwready" ] ||
   [ ! -f "$template.clock/lib/i386-linux-gnu/clockshift.so" ]; then
  rm -rf "$template" "$template.clock"
  # The wall-clock mover the scenarios preload into Wine (clock/clockshift.c), for the 32-bit
  # Wine; the 64-bit processes around it (shells, the wine launcher) get one that does nothing.
  # LD_PRELOAD names it with $LIB, which the loader makes lib/i386-linux-gnu or
  # lib/x86_64-linux-gnu after the process's kind.
  mkdir -p "$template.clock/lib/i386-linux-gnu" "$template.clock/lib/x86_64-linux-gnu"
  gcc -m32 -O2 -Wall -shared -fPIC -o "$template.clock/lib/i386-linux-gnu/clockshift.so" \
      "$top/tests/e2e/clock/clockshift.c" -ldl \
    || { echo "cannot build the 32-bit clock mover: gcc -m32 needs gcc-multilib (scripts/bootstrap)" >&2; exit 1; }
  echo 'int clockshift_none;' | gcc -x c -shared -fPIC -o "$template.clock/lib/x86_64-linux-gnu/clockshift.so" -
  WINEPREFIX=$template NUDGEWELL_USE_DISPLAY=0 "$top/scripts/with-display" true
  touch "$template/.nwready"
fi
