#!/usr/bin/env bash
# The man page renders without a single warning, in a UTF-8 and in the C locale, both as written
# and as packaged (from the Debian package step's extracted tree).
set -euo pipefail
# shellcheck source=../common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../common.sh"

for page in docs/orvane.1 "$ship/root/usr/share/man/man1/orvane.1.gz"; do
  for locale in C.UTF-8 C; do
    warnings="$(LC_ALL="$locale" MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    if [ -n "$warnings" ]; then
      echo "man page $page ($locale) has warnings:" >&2
      echo "$warnings" >&2
      exit 1
    fi
  done
done
