#!/usr/bin/env bash
# The embed example, built three ways, prints examples/embed/expected_output.txt each time: with
# the C++23 requirement and include path coming from orvane::engine alone, or from pkg-config
# alone. Needs the install step's prefix.
set -euo pipefail
# shellcheck source=../common.sh source-path=SCRIPTDIR
source "$(dirname "$0")/../common.sh"

# 1. Against the installed CMake package.
build_embed "$ship/embed" -DCMAKE_PREFIX_PATH="$ship/prefix"
check_embed "$ship/embed/embed"

# 2. With the source tree added as a subdirectory: only the engine library is declared (no
# program, tests or platform layer) and nothing of Orvane is installed.
build_embed "$ship/embed-subdir" -DORVANE_SOURCE_DIR="$PWD"
check_embed "$ship/embed-subdir/embed"
targets="$(cmake --build "$ship/embed-subdir" --target help)"
grep -q '^orvane_engine:' <<<"$targets"
if grep -E '^(orvane|orvane_app|orvane_platform|[a-z_]*_tests):' <<<"$targets"; then
  echo "add_subdirectory of Orvane declares more than the engine library" >&2
  exit 1
fi
cmake --install "$ship/embed-subdir" --prefix "$ship/embed-subdir-prefix"
test ! -e "$ship/embed-subdir-prefix"

# 3. With a plain compiler command line, flags and library from pkg-config.
# shellcheck disable=SC2046,SC2086 # the flags are separate words
"${CXX:-c++}" $strict_flags -O2 examples/embed/main.cpp -o "$ship/embed-pkg-config" \
  $(PKG_CONFIG_PATH="$ship/prefix/lib/pkgconfig" pkg-config --cflags --libs orvane-engine)
check_embed "$ship/embed-pkg-config"
