#!/usr/bin/env bash
# The packaged shell completions, each run in its shell against the packaged command (from the
# Debian package step's extracted tree).
set -euo pipefail
# shellcheck source=../common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../common.sh"

completions="$ship/root/usr/share"
packaging/completions/completion_test.sh bash "$completions/bash-completion/completions/orvane" \
  "$ship/root/usr/bin/orvane"
packaging/completions/completion_test.sh zsh "$completions/zsh/vendor-completions/_orvane" \
  "$ship/root/usr/bin/orvane"
packaging/completions/completion_test.sh fish "$completions/fish/vendor_completions.d/orvane.fish" \
  "$ship/root/usr/bin/orvane"
