# How scripts/bench reads the figures its programs print; sourced by it and by its test.

median() {  # numbers on stdin, one a line; prints nothing when there are none
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The seconds of a list-fill program's fill line ("NAME: ... runs: median S s (min ..."), its
# first line; bench_listfill goes on with the share of reading the rows, which is not the fill.
#   fill_median NAME FILE
fill_median() { sed -n "s/^$1: .* runs: median \([0-9.]*\) s (min.*/\1/p" "$2" | head -n 1; }
