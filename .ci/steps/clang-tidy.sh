#!/usr/bin/env bash
# No clang-tidy-19 finding (.clang-tidy) in the sources, tests and fuzz targets, and none of the
# naming rule in the benchmarks, read with the dev build's compile commands (the tests step makes
# them). The consumer checks under tests/engine/consumer are compiled by their own tests, and most
# of them must not compile.
set -euo pipefail
# shellcheck source=../common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../common.sh"

tidy_log="$PWD/build/clang-tidy.log"
if ! { git ls-files 'apps/orvane/src/*.cpp' 'apps/orvane/tests/*.cpp' 'apps/orvane/fuzz/*.cpp' \
  ':!apps/orvane/tests/engine/consumer/*' \
  | xargs -P 2 -n 1 clang-tidy-19 -p build/dev --quiet \
  && git ls-files 'apps/orvane/bench/*.cpp' \
  | xargs -P 2 -n 1 clang-tidy-19 -p build/dev --quiet --checks='-*,readability-identifier-naming' \
    --header-filter='apps/orvane/bench/.*'; } >"$tidy_log" 2>&1; then
  grep -v -e ' warnings\? generated\.$' "$tidy_log" >&2
  echo "clang-tidy has findings" >&2
  exit 1
fi
