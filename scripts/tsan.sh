#!/usr/bin/env bash
# ThreadSanitizer run of the threaded tests: configures build/tsan with
# -DQUORVEL_SANITIZE=tsan, builds, and runs the CTest cases whose suite name
# ends in "Threads" (e.g. NotificationCenterThreads.*, EventThreads.*).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/tsan}
JOBS=${JOBS:-$(nproc)}
TESTS_REGEX=${TESTS_REGEX:-'Threads\.'}

cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_WERROR=ON \
  -DQUORVEL_SANITIZE=tsan \
  -DQUORVEL_BUILD_BENCH=OFF
# Only the test programs that hold threaded tests.
TSAN_TARGETS=${TSAN_TARGETS:-test_platform_prefs test_platform_net test_platform_engine test_platform_android test_sdk_core test_host_android test_perf}
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" -j "$JOBS" --target $TSAN_TARGETS

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 300 -R "$TESTS_REGEX" \
  --no-tests=error
