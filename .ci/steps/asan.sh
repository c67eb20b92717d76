#!/usr/bin/env bash
# The tests again, built and run under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
# shellcheck source=../common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../common.sh"

cmake --workflow --preset asan
