#!/usr/bin/env bash
# The bench's reading of its programs' output: the list-fill figure from lines as the fill
# programs print them under Wine (with their carriage returns), and the median of the runs.
#   bench_reading_test.sh scripts/bench-reading.sh
set -uo pipefail
. "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # WHAT GOT EXPECTED
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: got '$2', expected '$3'"
    failures=$((failures + 1))
  fi
}

printf 'listfill: 10000 reminders, 5 runs: median 1.234 s (min 1.100 s, max 1.500 s)\r\n  of which reading the rows and making their texts: median 0.321 s\r\nlistfill list: rows=10000 cells=a,b,c,d size=800x600 columns=1,2,3,4\r\n' >"$work/listfill.1"
printf 'listfill: 10000 reminders, 5 runs: median 0.987 s (min 0.900 s, max 1.100 s)\n' >"$work/listfill.2"
printf 'listfill: 10000 reminders, 5 runs: median 1.500 s (min 1.400 s, max 1.700 s)\r\n' >"$work/listfill.3"
printf 'listfloor: 10000 rows, 5 runs: median 0.456 s (min 0.400 s, max 0.500 s)\r\nlistfloor list: rows=10000\r\n' >"$work/listfloor.1"
printf 'error 3044: the database could not be opened\r\n' >"$work/broken"

check "the fill line, not the reading share after it" "$(fill_median listfill "$work/listfill.1")" 1.234
check "the floor's fill line" "$(fill_median listfloor "$work/listfloor.1")" 0.456
check "another program's line" "$(fill_median listfloor "$work/listfill.1")" ""
check "a run that ended in an error" "$(fill_median listfill "$work/broken")" ""
check "a file that is not there" "$(fill_median listfill "$work/none" 2>/dev/null)" ""
check "the median of three runs" \
  "$(for i in 1 2 3; do fill_median listfill "$work/listfill.$i"; done | median)" 1.234
check "the median of two runs" "$(printf '0.5\n1.5\n' | median)" 1
check "the median of none" "$(for i in 4 5; do fill_median listfill "$work/listfill.$i" 2>/dev/null; done | median)" ""

[ "$failures" = 0 ] && echo "PASS" || exit 1
