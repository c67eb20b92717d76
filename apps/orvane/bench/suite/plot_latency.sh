#!/usr/bin/env bash
# Draws docs/latency.png, the percentiles of the submissions' latencies for every flow of the
# suite, from the measured data in latency.tsv beside this script, and prints the table of
# docs/performance.md. Needs gnuplot (.ci/setup installs it).
#
#   apps/orvane/bench/suite/plot_latency.sh
set -euo pipefail
# shellcheck source=common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/common.sh"
plot_suite "$suite/latency_report.py" "$suite/latency.tsv" "$repo/docs/latency.png" \
  'ns per submission at each percentile, medians of the rounds (log scale)' \
  "set logscale y; set grid; set key below horizontal
set xtics ('p50' 0, 'p99' 1, 'p99.9' 2, 'p99.99' 3, 'max' 4); set xrange [-0.3:4.3]"
