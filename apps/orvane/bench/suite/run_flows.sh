#!/usr/bin/env bash
# Runs the flow suite: every flow at 1e4, 1e5 and 1e6 orders through Orvane and the two yardstick
# engines (the plain engine, and the array book on the flows it can hold), each run a fresh
# process, the engines in turn, for several rounds; checks once per flow and size that the engines
# agree; writes one line per run to flows.tsv beside
# this script (flow, orders, engine, round, ns per order, peak resident KiB, and at the end of the
# run the KiB of storage the engine says its books hold and the resident anonymous KiB).
#
#   cmake --workflow --preset bench && apps/orvane/bench/suite/run_flows.sh [ROUNDS]
#
# ORVANE_FLOWS_BEFORE=/path/to/orvane_flows adds a third engine, "before", built from another
# revision, to compare a change; runs that take longer than ORVANE_FLOWS_TIMEOUT seconds (default
# 120) are recorded as "timeout". ORVANE_FLOWS names the driver (default: the bench preset's).
set -euo pipefail
# shellcheck source=common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/common.sh"
before="${ORVANE_FLOWS_BEFORE:-}"
limit="${ORVANE_FLOWS_TIMEOUT:-120}"
rounds="${1:-3}"
mapfile -t flows < <(suite_flows)
sizes=(10000 100000 1000000)

for flow in "${flows[@]}"; do
  for orders in "${sizes[@]}"; do
    "$driver" --verify --flow "$flow" --orders "$orders" >&2
  done
done

# measure ENGINE-NAME DRIVER FLOW ORDERS ROUND: one line of flows.tsv. A run that fails records
# "timeout" (past the limit), "unheld" (a flow the array book cannot hold) or "failed" (a driver
# from before the flow existed, say) in every figure; a driver from before a field was printed
# records "-" in that field.
measure() {
  local line status=0
  printf '%s\t%s\t%s\t%s' "$3" "$4" "$1" "$5"
  line="$(timeout "$limit" "$2" --engine "${1/before/orvane}" --flow "$3" --orders "$4" \
    2>/dev/null)" || status=$?
  local name
  for name in ns_per_order peak_kib storage_kib rss_anon_kib; do
    if [ "$status" -eq 124 ]; then
      printf '\ttimeout'
    elif [ "$status" -eq 3 ]; then
      printf '\tunheld'
    elif [ "$status" -ne 0 ]; then
      printf '\tfailed'
    elif [[ " $line" == *" $name="* ]]; then
      printf '\t%s' "$(field "$name" "$line")"
    else
      printf '\t-'
    fi
  done
  printf '\n'
}

engines=(orvane plain array)
if [ -n "$before" ]; then engines+=(before); fi
# Every run of every round, as flows.tsv holds them. Each round starts with the next engine, so
# that none always runs first after another flow's run (the first run after a large one often
# pays for the system reclaiming that memory).
measure_rounds() {
  printf 'flow\torders\tengine\tround\tns_per_order\tpeak_kib\tstorage_kib\trss_anon_kib\n'
  local engine turn count="${#engines[@]}"
  for round in $(seq 1 "$rounds"); do
    for flow in "${flows[@]}"; do
      for orders in "${sizes[@]}"; do
        for turn in $(seq 0 $((count - 1))); do
          engine="${engines[$(((round - 1 + turn) % count))]}"
          if [ "$engine" = before ]; then
            measure before "$before" "$flow" "$orders" "$round"
          else
            measure "$engine" "$driver" "$flow" "$orders" "$round"
          fi
        done
      done
    done
  done
}

write_data "$suite/flows.tsv" measure_rounds
