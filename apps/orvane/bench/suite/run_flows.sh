#!/usr/bin/env bash
# Runs the flow suite: every flow at 1e4, 1e5 and 1e6 orders through Orvane and the plain
# yardstick engine, each run a fresh process, the two engines in turn, for several rounds; checks
# once per flow and size that both engines agree; writes one line per run to flows.tsv beside
# this script (flow, orders, engine, round, ns per order, peak resident KiB).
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

# measure ENGINE-NAME DRIVER FLOW ORDERS ROUND: one line of flows.tsv
measure() {
  local line
  if line="$(timeout "$limit" "$2" --engine "${1/before/orvane}" --flow "$3" --orders "$4")"; then
    local ns kib
    ns="$(sed -E 's/.*ns_per_order=([0-9.]+).*/\1/' <<<"$line")"
    kib="$(sed -E 's/.*peak_kib=([0-9]+).*/\1/' <<<"$line")"
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$3" "$4" "$1" "$5" "$ns" "$kib"
  else
    printf '%s\t%s\t%s\t%s\ttimeout\ttimeout\n' "$3" "$4" "$1" "$5"
  fi
}

# Every run of every round, as flows.tsv holds them.
measure_rounds() {
  printf 'flow\torders\tengine\tround\tns_per_order\tpeak_kib\n'
  for round in $(seq 1 "$rounds"); do
    for flow in "${flows[@]}"; do
      for orders in "${sizes[@]}"; do
        measure orvane "$driver" "$flow" "$orders" "$round"
        measure plain "$driver" "$flow" "$orders" "$round"
        if [ -n "$before" ]; then measure before "$before" "$flow" "$orders" "$round"; fi
      done
    done
  done
}

write_data "$suite/flows.tsv" measure_rounds
