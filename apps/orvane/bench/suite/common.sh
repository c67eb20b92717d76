# shellcheck shell=bash
# Sourced by the flow suite's scripts beside it: where the suite, the repository and the driver
# are, the flows and how a script writes its data or draws its chart.

suite="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$suite/../../../.." && pwd)"
driver="${ORVANE_FLOWS:-$repo/build/bench/bin/orvane_flows}"

# suite_flows: every flow's name, one a line, in the suite's order (from the driver).
suite_flows() { "$driver" --list; }

# field NAME LINE: the value of NAME=… in a line of the driver's
field() { sed -E "s/.*[ ^]$1=([^ ]+).*/\\1/" <<<" $2"; }

# data_flows TSV: the flows that TSV has data for, in the order they were measured.
data_flows() { cut -f1 "$1" | tail -n +2 | awk '!seen[$0]++'; }

# write_data FILE COMMAND...: COMMAND's output becomes FILE only once COMMAND has succeeded.
write_data() {
  local out="$1"
  shift
  "$@" >"$out.part"
  mv "$out.part" "$out"
  echo "wrote $out" >&2
}

# plot_suite REPORT TSV PNG TITLE AXES: prints REPORT's table of the measured data in TSV and
# draws PNG from it: one panel per flow, three to a row, each plotting every series that REPORT's
# chart data for the flow names in its first line ("# x series...") against the first column.
# AXES holds the gnuplot commands that set up every panel's axes.
plot_suite() {
  local report="$1" tsv="$2" png="$3" title="$4" axes="$5"
  if ! command -v gnuplot >/dev/null; then
    echo "gnuplot is missing (.ci/setup installs it: gnuplot-nox)" >&2
    exit 1
  fi
  local data
  data="$(mktemp -d)"
  # shellcheck disable=SC2064 # the directory is known now
  trap "rm -rf '$data'" EXIT
  python3 "$report" --data "$tsv" --chart-data "$data"
  local flows
  mapfile -t flows < <(data_flows "$tsv")
  set -- "${flows[@]}"
  local rows=$(( ($# + 2) / 3 ))
  {
    echo "set terminal pngcairo size 1500,$((rows * 400)) font 'sans,10'"
    echo "set output '$png'"
    echo "set multiplot layout $rows,3 title '$title'"
    echo "$axes"
    local flow name column plots
    for flow in "$@"; do
      echo "set title '$flow'"
      plots=()
      column=2
      for name in $(head -1 "$data/$flow.dat" | cut -d' ' -f3-); do
        plots+=("'$data/$flow.dat' using 1:$column with linespoints lw 2 title '$name'")
        column=$((column + 1))
      done
      (IFS=,; echo "plot ${plots[*]}")
    done
    echo "unset multiplot"
  } | gnuplot
  echo "wrote $png" >&2
}
