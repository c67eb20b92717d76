#!/usr/bin/env bash
# valgrind memcheck of the dev build (the tests step makes it): paper-session and
# benchmark --orders 1000, no error and no leak.
set -euo pipefail
# shellcheck source=../common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../common.sh"

for run in "paper-session" "benchmark --orders 1000"; do
  # shellcheck disable=SC2086 # the words of $run are the arguments
  NO_COLOR=1 valgrind -q --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
    build/dev/bin/orvane $run >/dev/null
done
