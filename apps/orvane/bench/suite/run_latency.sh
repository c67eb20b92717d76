#!/usr/bin/env bash
# Measures the latency of each submission: every flow of the suite at ORDERS orders (default
# 1e6) through Orvane and the yardstick engines (the plain engine, and the array book on the flows
# it can hold), with transparent huge pages on and off, each run a fresh process, the engines in
# turn, for several rounds; writes one line per run to
# latency.tsv beside this script (flow, orders, engine, huge pages, round, p50, p99, p99.9,
# p99.99 and max in ns, the timer's own cost in ns, the minor page faults of the timed loop, peak
# resident KiB). latency_report.py turns it into the table and plot_latency.sh into the chart.
#
#   cmake --workflow --preset bench && apps/orvane/bench/suite/run_latency.sh [ROUNDS] [ORDERS]
#
# ORVANE_FLOWS names the driver (default: the bench preset's).
set -euo pipefail
# shellcheck source=common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/common.sh"
rounds="${1:-3}"
orders="${2:-1000000}"
mapfile -t flows < <(suite_flows)

# Every run of every round, as latency.tsv holds them.
measure_rounds() {
  printf 'flow\torders\tengine\thuge_pages\tround\tp50\tp99\tp99.9\tp99.99\tmax\ttimer_ns'
  printf '\tminor_faults\tpeak_kib\n'
  local engines=(orvane plain array) engine line status turn
  for round in $(seq 1 "$rounds"); do
    for flow in "${flows[@]}"; do
      for pages in on off; do
        # Each round starts with the next engine: the first run after a large one often pays
        # for the system reclaiming that memory.
        for turn in 0 1 2; do
          engine="${engines[$(((round - 1 + turn) % 3))]}"
          flags=(--latency --engine "$engine" --flow "$flow" --orders "$orders")
          [ "$pages" = off ] && flags+=(--no-huge-pages)
          status=0
          line="$("$driver" "${flags[@]}" 2>/dev/null)" || status=$?
          if [ "$status" -eq 3 ]; then continue; fi  # a flow the array book cannot hold
          if [ "$status" -ne 0 ]; then exit "$status"; fi
          printf '%s\t%s\t%s\t%s\t%s' "$flow" "$orders" "$engine" "$pages" "$round"
          for name in p50 p99 p99.9 p99.99 max timer_ns minor_faults peak_kib; do
            printf '\t%s' "$(field "$name" "$line")"
          done
          printf '\n'
        done
      done
    done
  done
}

write_data "$suite/latency.tsv" measure_rounds
