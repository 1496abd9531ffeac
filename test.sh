#!/usr/bin/env bash
# The test command: installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and warnings as errors, runs every test; then
# builds with ThreadSanitizer and runs every test whose program starts
# threads.
# QUORVEL_CI=1 (set by .ci/run) builds without ccache and drops the first
# build once its tests pass, so a clean machine needs room for one build at
# a time.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/ci}
JOBS=${JOBS:-$(nproc)}
export JOBS

scripts/sanitized-build.sh asan_ubsan "$BUILD_DIR"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 300
if [[ "${QUORVEL_CI:-0}" == 1 ]]; then rm -rf "$BUILD_DIR"; fi

# Every test whose program starts threads, under ThreadSanitizer.
BUILD_DIR= scripts/tsan.sh
