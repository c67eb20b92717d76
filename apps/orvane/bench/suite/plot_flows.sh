#!/usr/bin/env bash
# Draws docs/flows.png, ns per order against orders for every flow of the suite, from the
# measured data in flows.tsv beside this script, and prints the table of docs/performance.md.
#
#   apps/orvane/bench/suite/plot_flows.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../../../.." && pwd)"

if ! command -v gnuplot >/dev/null; then
  echo "plot_flows.sh: gnuplot is missing (Debian: apt-get install gnuplot-nox)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/flows_report.py" --data "$here/flows.tsv" --chart-data "$work"
engines="$(head -1 "$work/benchmark.dat" | cut -d' ' -f3-)"
mapfile -t flows < <(cut -f1 "$here/flows.tsv" | tail -n +2 | awk '!seen[$0]++')
rows=$(( (${#flows[@]} + 2) / 3 ))

{
  echo "set terminal pngcairo size 1500,$((rows * 400)) font 'sans,10'"
  echo "set output '$repo/docs/flows.png'"
  echo "set multiplot layout $rows,3 title 'ns per order against orders, medians of the rounds (log scales)'"
  echo "set logscale xy; set grid; set key below horizontal; set xtics ('1e4' 1e4, '1e5' 1e5, '1e6' 1e6)"
  echo "set xrange [7e3:1.4e6]"
  for flow in "${flows[@]}"; do
    echo "set title '$flow'"
    plots=()
    column=2
    for engine in $engines; do
      plots+=("'$work/$flow.dat' using 1:$column with linespoints lw 2 title '$engine'")
      column=$((column + 1))
    done
    (IFS=,; echo "plot ${plots[*]}")
  done
  echo "unset multiplot"
} | gnuplot
echo "wrote $repo/docs/flows.png" >&2
