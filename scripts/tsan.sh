#!/usr/bin/env bash
# ThreadSanitizer run of every test whose program starts threads: builds
# build/tsan with -DQUORVEL_SANITIZE=tsan, only the programs marked THREADED
# in CMake (target quorvel_threaded_tests), and runs the tests labelled
# "threaded", each test case in its own process.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/tsan}
JOBS=${JOBS:-$(nproc)}
export JOBS

scripts/sanitized-build.sh tsan "$BUILD_DIR" -DQUORVEL_BUILD_BENCH=OFF -- --target quorvel_threaded_tests

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 300 -L '^threaded$' \
  --no-tests=error
