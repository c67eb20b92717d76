# shellcheck shell=bash
# Sourced by every step under .ci/steps/: runs it from the repository's root, whatever the
# caller's directory, and gives the install, embed and Debian package steps their shared pieces.

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

# Where the install, embed and Debian package steps work; the install step empties it first.
# shellcheck disable=SC2034 # used by the steps that source this file
ship="$PWD/build/ci-ship"
# The embed example must build cleanly under these, however it finds the engine.
strict_flags="-Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror"

# build_embed DIR CMAKE-ARGS...: configures the embed example into DIR, finding the engine as the
# arguments say, with the strict flags, and builds it.
build_embed() {
  local dir="$1"
  shift
  cmake -S examples/embed -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" \
    -DCMAKE_CXX_FLAGS="$strict_flags"
  cmake --build "$dir"
}

# check_embed PROGRAM: the embed example prints what examples/embed/expected_output.txt holds.
check_embed() { "$1" | diff -u examples/embed/expected_output.txt -; }
