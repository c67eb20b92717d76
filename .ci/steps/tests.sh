#!/usr/bin/env bash
# The README's test command: configure, build and run every test of the dev preset (unit,
# end-to-end, fuzz-corpus and completion tests), warnings as errors.
set -euo pipefail
# shellcheck source=../common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../common.sh"

cmake --workflow --preset dev
