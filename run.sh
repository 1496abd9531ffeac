#!/usr/bin/env bash
# The main job: installs what is missing, builds the player, the sample game
# and the development backend, starts the backend on a free loopback port,
# runs the player against it (boot log lines and stage records), then stops
# the backend.
#
#   ./run.sh [--fail-version N] [--fail-manifest N] [--fail-bundle N]
#            [--fail-report N] [--time-scale X] [--fresh]
#
#   --fail-version N   the first N version-request attempts of the boot fail
#   --fail-manifest N  the first N manifest-update attempts fail
#   --fail-bundle N    the first N module-download attempts fail
#   --fail-report N    the first N launch-report requests fail
#   --time-scale X     game-time speed of the player (retry waits), default 1
#   --fresh            start with an empty data folder (no cache, no trace)
#
# The data folder (build/run/data) is kept between runs, so a launch that
# gave up is reported as "previous_unfinished" by the next run. Exits 0 when
# the player ran to its end (hand-over or give-up).
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  sed -n '7,17p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
}

count() {
  [[ "${2:-}" =~ ^[0-9]+$ ]] || { echo "run.sh: $1 needs a count" >&2; usage; }
}

FAIL_VERSION=0 FAIL_MANIFEST=0 FAIL_BUNDLE=0 FAIL_REPORT=0 TIME_SCALE=1 FRESH=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fail-version) count "$1" "${2:-}"; FAIL_VERSION=$2; shift 2 ;;
    --fail-manifest) count "$1" "${2:-}"; FAIL_MANIFEST=$2; shift 2 ;;
    --fail-bundle) count "$1" "${2:-}"; FAIL_BUNDLE=$2; shift 2 ;;
    --fail-report) count "$1" "${2:-}"; FAIL_REPORT=$2; shift 2 ;;
    --time-scale) [ $# -ge 2 ] || usage; TIME_SCALE=$2; shift 2 ;;
    --fresh) FRESH=1; shift ;;
    -h|--help) usage ;;
    *) echo "run.sh: unknown flag $1" >&2; usage ;;
  esac
done

scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/run}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target quorvel_player quorvel_devserver sample_content

DATA_DIR="$BUILD_DIR/data"
if [ "$FRESH" -eq 1 ]; then
  rm -rf "$DATA_DIR"
fi
mkdir -p "$DATA_DIR"

# The backend counts HTTP requests: each version or manifest attempt of the
# boot makes a main and a fallback try, each download attempt 1 + 2 tries.
RUN_TMP=$(mktemp -d)
PORT_FILE="$RUN_TMP/port"
SERVER_LOG="$RUN_TMP/devserver.log"
SERVER_PID=""
stop_backend() {
  if [ -n "$SERVER_PID" ] && kill -0 "$SERVER_PID" 2>/dev/null; then
    kill -TERM "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  rm -rf "$RUN_TMP"
}
trap stop_backend EXIT INT TERM

"$BUILD_DIR/devserver/quorvel_devserver" \
  --content "$BUILD_DIR/sample/content" --port 0 --port-file "$PORT_FILE" \
  --fail-version $((FAIL_VERSION * 2)) --fail-manifest $((FAIL_MANIFEST * 2)) \
  --fail-bundle $((FAIL_BUNDLE * 3)) --fail-report "$FAIL_REPORT" \
  > >(tee "$SERVER_LOG") 2>&1 &
SERVER_PID=$!

for _ in $(seq 1 100); do
  [ -s "$PORT_FILE" ] && break
  kill -0 "$SERVER_PID" 2>/dev/null || { echo "run.sh: the backend did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$PORT_FILE" ] || { echo "run.sh: the backend did not report its port" >&2; exit 1; }
BASE_URL="http://127.0.0.1:$(tr -d '[:space:]' < "$PORT_FILE")"

echo "[run] player against $BASE_URL, data in $DATA_DIR"
set +e
"$BUILD_DIR/apps/quorvel_player" \
  --content-url "$BASE_URL" --report-url "$BASE_URL" --sdk-url "$BASE_URL" \
  --data "$DATA_DIR" --assets "$BUILD_DIR/sample/assets" --time-scale "$TIME_SCALE"
PLAYER_EXIT=$?
set -e

sleep 0.2
echo "[run] reports the backend received:"
grep '\] report ' "$SERVER_LOG" | sed 's/^/[run]   /' || echo "[run]   none"
# A give-up is an outcome of the run, not a failure of the command.
case $PLAYER_EXIT in
  0) echo "[run] the boot handed over to the game"; exit 0 ;;
  1) echo "[run] the boot stopped on the splash screen (run again to see the previous_unfinished report)"; exit 0 ;;
  *) echo "[run] the player ended with code $PLAYER_EXIT"; exit "$PLAYER_EXIT" ;;
esac
