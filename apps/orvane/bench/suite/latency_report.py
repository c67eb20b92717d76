#!/usr/bin/env python3
"""Reads latency.tsv (written by run_latency.sh) and prints the latency table in Markdown: per
flow, engine and huge-page setting, the medians over the rounds of each percentile of the
submissions' latencies (ns), of the timer's own cost and of the minor page faults of the timed
loop. With --chart-data DIR it also writes one file per flow for plot_latency.sh."""
import argparse
import csv
import statistics
from collections import defaultdict
from pathlib import Path

PERCENTILES = ["p50", "p99", "p99.9", "p99.99", "max"]
SERIES = [(engine, pages) for engine in ["orvane", "plain", "array"] for pages in ["on", "off"]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", default=Path(__file__).with_name("latency.tsv"))
    parser.add_argument("--chart-data", type=Path)
    args = parser.parse_args()

    runs = defaultdict(list)  # (flow, engine, huge pages) -> rows
    flows = []
    for row in csv.DictReader(open(args.data), delimiter="\t"):
        if row["flow"] not in flows:
            flows.append(row["flow"])
        runs[(row["flow"], row["engine"], row["huge_pages"])].append(row)

    def med(rows, column):
        return statistics.median(float(r[column]) for r in rows)

    orders = next(iter(runs.values()))[0]["orders"]
    rounds = max(len(rows) for rows in runs.values())
    print(f"Latency of each submission at {int(orders):,} orders, ns (medians of {rounds} rounds; "
          "each span includes two clock reads, the timer column)\n")
    print("| flow | engine | huge pages | " + " | ".join(PERCENTILES) +
          " | timer | minor faults |")
    print("|---|---|---|" + "---:|" * (len(PERCENTILES) + 2))
    for flow in flows:
        for engine, pages in SERIES:
            rows = runs.get((flow, engine, pages))
            if not rows:
                continue
            cells = [f"{med(rows, p):,.0f}" for p in PERCENTILES]
            print(f"| {flow} | {engine} | {pages} | " + " | ".join(cells) +
                  f" | {med(rows, 'timer_ns'):.0f} | {med(rows, 'minor_faults'):,.0f} |")

    if args.chart_data:
        args.chart_data.mkdir(parents=True, exist_ok=True)
        for flow in flows:
            with open(args.chart_data / f"{flow}.dat", "w") as out:
                present = [s for s in SERIES if (flow, *s) in runs]
                out.write("# percentile " + " ".join(f"{e}-thp-{p}" for e, p in present) + "\n")
                for index, name in enumerate(PERCENTILES):
                    values = [f"{med(runs[(flow, e, p)], name):.0f}" for e, p in present]
                    out.write(f"{index} {' '.join(values)}\n")


if __name__ == "__main__":
    main()
