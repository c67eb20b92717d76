#!/usr/bin/env bash
# Draws docs/flows.png, ns per order against orders for every flow of the suite, from the
# measured data in flows.tsv beside this script, and prints the table of docs/performance.md.
# Needs gnuplot (.ci/setup installs it).
#
#   apps/orvane/bench/suite/plot_flows.sh
set -euo pipefail
# shellcheck source=common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/common.sh"
plot_suite "$suite/flows_report.py" "$suite/flows.tsv" "$repo/docs/flows.png" \
  'ns per order against orders, medians of the rounds (log scales)' \
  "set logscale xy; set grid; set key below horizontal; set xtics ('1e4' 1e4, '1e5' 1e5, '1e6' 1e6)
set xrange [7e3:1.4e6]"
