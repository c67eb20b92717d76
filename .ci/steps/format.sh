#!/usr/bin/env bash
# Every C++ file as clang-format (.clang-format) writes it.
set -euo pipefail
# shellcheck source=../common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../common.sh"

git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
