#!/usr/bin/env bash
# Builds the package preset and installs it into a fresh temporary prefix (build/ci-ship/prefix):
# exactly the engine's and the base's public headers, and the command with its man page,
# pkg-config file and shell completions. The embed and Debian package steps start from what this one leaves.
set -euo pipefail
# shellcheck source=../common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../common.sh"

rm -rf "$ship" && mkdir -p "$ship"
cmake --workflow --preset package
cmake --install build/package --prefix "$ship/prefix"

# Exactly the engine's and the base's public headers are installed; nothing of the platform layer.
diff -u <(cd apps/orvane/src && find engine/include/orvane base/include/orvane -name '*.hpp' \
  | sed 's|^[a-z]*/include/||' | sort) \
  <(cd "$ship/prefix/include" && find . -type f | sed 's|^\./||' | sort)
test -x "$ship/prefix/bin/orvane"
for file in share/man/man1/orvane.1 lib/pkgconfig/orvane-engine.pc \
  share/bash-completion/completions/orvane share/zsh/vendor-completions/_orvane \
  share/fish/vendor_completions.d/orvane.fish; do
  test -f "$ship/prefix/$file"
done
