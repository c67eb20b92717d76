#!/usr/bin/env bash
# Builds both libFuzzer targets (engine against the reference model, command line) with clang-19,
# runs each for ORVANE_FUZZ_SECONDS (default 60) from its committed seed corpus and fails on any
# finding: a crash, a sanitizer report, a failed check, a leak or a hang. A finding's input is left
# in build/fuzz/work/<target>/ and belongs in apps/orvane/fuzz/corpus/<target>/ once fixed (the
# dev tests then replay it).
set -euo pipefail
# shellcheck source=../common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../common.sh"

fuzz_seconds="${ORVANE_FUZZ_SECONDS:-60}"
cmake --preset fuzz
cmake --build --preset fuzz --target engine_fuzzer command_line_fuzzer
fuzz_work="$PWD/build/fuzz/work"
rm -rf "$fuzz_work"
for target in engine command_line; do
  mkdir -p "$fuzz_work/$target/corpus"
  dict=()
  if [ -f "apps/orvane/fuzz/$target.dict" ]; then dict=("-dict=apps/orvane/fuzz/$target.dict"); fi
  # New inputs go to the scratch corpus (first directory); the committed seeds are only read.
  "build/fuzz/bin/${target}_fuzzer" -max_total_time="$fuzz_seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$fuzz_work/$target/" "${dict[@]}" \
    "$fuzz_work/$target/corpus" "apps/orvane/fuzz/corpus/$target"
done
