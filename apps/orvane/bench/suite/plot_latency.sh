#!/usr/bin/env bash
# Draws docs/latency.png, the percentiles of the submissions' latencies for every flow of the
# suite, from the measured data in latency.tsv beside this script, and prints the table of
# docs/performance.md. Needs gnuplot (Debian: gnuplot-nox).
#
#   apps/orvane/bench/suite/plot_latency.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../../../.." && pwd)"
if ! command -v gnuplot >/dev/null; then
  echo "plot_latency.sh: gnuplot is missing (Debian: apt-get install gnuplot-nox)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/latency_report.py" --data "$here/latency.tsv" --chart-data "$work"
mapfile -t flows < <(cut -f1 "$here/latency.tsv" | tail -n +2 | awk '!seen[$0]++')
rows=$(( (${#flows[@]} + 2) / 3 ))

{
  echo "set terminal pngcairo size 1500,$((rows * 400)) font 'sans,10'"
  echo "set output '$repo/docs/latency.png'"
  echo "set multiplot layout $rows,3 title 'ns per submission at each percentile, medians of the rounds (log scale)'"
  echo "set logscale y; set grid; set key below horizontal"
  echo "set xtics ('p50' 0, 'p99' 1, 'p99.9' 2, 'p99.99' 3, 'max' 4); set xrange [-0.3:4.3]"
  for flow in "${flows[@]}"; do
    echo "set title '$flow'"
    series="$(head -1 "$work/$flow.dat" | cut -d' ' -f3-)"
    plots=()
    column=2
    for name in $series; do
      plots+=("'$work/$flow.dat' using 1:$column with linespoints lw 2 title '$name'")
      column=$((column + 1))
    done
    (IFS=,; echo "plot ${plots[*]}")
  done
  echo "unset multiplot"
} | gnuplot
echo "wrote $repo/docs/latency.png" >&2
