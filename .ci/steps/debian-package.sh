#!/usr/bin/env bash
# The Debian package that the install step built: its metadata, lintian, and its contents run from
# an extracted tree (build/ci-ship/root; the package is never installed on this machine).
set -euo pipefail
# shellcheck source=../common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../common.sh"

deb=(build/package/orvane_*.deb)
test "${#deb[@]}" -eq 1
dpkg-deb --info "${deb[0]}"
dpkg-deb --contents "${deb[0]}"
lintian --allow-root --fail-on error,warning "${deb[0]}"
dpkg-deb -x "${deb[0]}" "$ship/root"
test "$("$ship/root/usr/bin/orvane" --version)" = "orvane 1.0.0"
# The packaged command prints the paper session's expected transcript (the tests' golden files).
golden=apps/orvane/tests/app/golden
env NO_COLOR=1 "$ship/root/usr/bin/orvane" paper-session </dev/null \
  | sed -E 's/Latency: [0-9]+ ns$/Latency: N ns/' \
  | diff -u <(cat "$golden/banner.txt" "$golden/paper-session.txt") -
# The package's CMake files are relocatable: the example builds against the extracted tree too.
build_embed "$ship/embed-deb" -DCMAKE_PREFIX_PATH="$ship/root/usr"
check_embed "$ship/embed-deb/embed"
