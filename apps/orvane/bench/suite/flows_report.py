#!/usr/bin/env python3
"""Reads flows.tsv (written by run_flows.sh) and prints the flow suite's table in Markdown:
per flow and size, the medians over the rounds of each engine's ns per order and peak MB, and the
medians of the round-by-round ratios of Orvane to each other engine: the plain engine, the array
book (on the flows it holds) and the earlier build, when it was measured. With --chart-data DIR it also writes one file per flow for plot_flows.sh."""
import argparse
import csv
import statistics
from collections import defaultdict
from pathlib import Path

def number(text):
    """A figure of flows.tsv, or None for a run that timed out or failed."""
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def show(value, digits=1):
    return "-" if value is None else f"{value:.{digits}f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", default=Path(__file__).with_name("flows.tsv"))
    parser.add_argument("--chart-data", type=Path)
    args = parser.parse_args()

    runs = defaultdict(dict)  # (flow, orders, round) -> engine -> (ns, kib)
    flows = []  # in the order the suite ran them
    for row in csv.DictReader(open(args.data), delimiter="\t"):
        if row["flow"] not in flows:
            flows.append(row["flow"])
        key = (row["flow"], int(row["orders"]), int(row["round"]))
        runs[key][row["engine"]] = (number(row["ns_per_order"]), number(row["peak_kib"]))
    engines = sorted({e for r in runs.values() for e in r},
                     key=["orvane", "plain", "array", "before"].index)
    others = [e for e in engines if e != "orvane"]
    sizes = sorted({k[1] for k in runs})

    def figures(flow, orders, engine, index):
        return [r[engine][index] for k, r in runs.items()
                if k[0] == flow and k[1] == orders and engine in r]

    def ratios(flow, orders, other, index):
        return [r["orvane"][index] / r[other][index] for k, r in runs.items()
                if k[0] == flow and k[1] == orders and other in r
                and r["orvane"][index] is not None and r[other][index] is not None]

    head = ["flow", "orders"]
    for engine in engines:
        head += [f"{engine} ns/order", f"{engine} peak MB"]
    for other in others:
        head += [f"time vs {other}", f"memory vs {other}"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for flow in flows:
        for orders in sizes:
            cells = [flow, f"{orders:.0e}".replace("+0", "")]
            for engine in engines:
                kib = median(figures(flow, orders, engine, 1))
                cells += [show(median(figures(flow, orders, engine, 0))),
                          show(None if kib is None else kib / 1024)]
            for other in others:
                cells += [show(median(ratios(flow, orders, other, 0)), 2),
                          show(median(ratios(flow, orders, other, 1)), 2)]
            print("| " + " | ".join(cells) + " |")

    if args.chart_data:
        args.chart_data.mkdir(parents=True, exist_ok=True)
        for flow in flows:
            with open(args.chart_data / f"{flow}.dat", "w") as out:
                out.write("# orders " + " ".join(engines) + "\n")
                for orders in sizes:
                    values = [median(figures(flow, orders, e, 0)) for e in engines]
                    out.write(f"{orders} " + " ".join(show(v) if v else "NaN" for v in values) + "\n")


if __name__ == "__main__":
    main()
