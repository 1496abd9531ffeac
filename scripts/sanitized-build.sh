#!/usr/bin/env bash
# Configures and builds one sanitizer build the way the test command does:
#   scripts/sanitized-build.sh SANITIZE BUILD_DIR [cmake -D options] [-- build options]
# Warnings are errors; debug info is line tables only. With QUORVEL_CI=1 it
# compiles without ccache (a clean machine has no cache to reuse).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=$1
build_dir=$2
shift 2
configure=()
while (($#)) && [[ "$1" != "--" ]]; do configure+=("$1"); shift; done
(($#)) && shift

ccache=ON
if [[ "${QUORVEL_CI:-0}" == 1 ]]; then ccache=OFF; fi

cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_DEBUG_INFO=lines \
  -DQUORVEL_CCACHE="$ccache" \
  -DQUORVEL_WERROR=ON \
  -DQUORVEL_SANITIZE="$sanitize" \
  "${configure[@]}"
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" "$@"
