#!/usr/bin/env bash
# The main job: installs what is missing, builds the player, the sample game
# and the development backend, starts the backend on a free loopback port,
# runs the player against it (boot log lines and stage records, then the
# scenario when one is named), then stops the backend.
#
#   ./run.sh [--scenario NAME|list] [--target mainland|overseas]
#            [--server-config FILE] [--fail-version N] [--fail-manifest N]
#            [--fail-bundle N] [--fail-report N] [--fail-init-info N] [--limit-code N]
#            [--agreement-version N] [--perf-switches LIST] [--time-scale X]
#            [--fail-perf-upload N] [--fresh] [--help]
#            [-- PLAYER FLAGS...]
#
#   --scenario NAME    after the boot the sample game runs scenario NAME
#                      against the backend and quits; "list" prints the names
#   --target T         the SDK's service target, mainland (default) or overseas
#   --server-config F  the backend answers this AppServerConfig (JSON file)
#   --fail-version N   the first N version-request attempts of the boot fail
#   --fail-manifest N  the first N manifest-update attempts fail
#   --fail-bundle N    the first N module-download attempts fail
#   --fail-report N    the first N launch-report requests fail
#   --fail-init-info N the first N server-configuration requests fail
#   --limit-code N     the backend's limit answer for its demo accounts (1)
#   --agreement-version N  the agreement version the backend reports (1)
#   --perf-switches L  the analyzer's switch reply closes these ids ("-1": off)
#   --fail-perf-upload N  the first N analyzer report uploads answer 500
#                      (perf-upload-retry: 1 unless given)
#   --time-scale X     game-time speed of the player (retry waits), default 1
#   --fresh            start with an empty data folder (no cache, no trace)
#   -- FLAGS...        passed to the player unchanged (quorvel_player --help);
#                      addresses the game opens are logged (--open-urls log)
#
# The data folder (build/run/data) is kept between runs, so a launch that
# gave up is reported as "previous_unfinished" by the next run. Exit code:
# without a scenario 0 when the player ran to its end (hand-over or
# give-up); with one 0 only when the scenario passed. 2: bad flags.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  sed -n '7,32p' "$0" | sed 's/^# \{0,1\}//'
}
bad_usage() {
  echo "run.sh: $*" >&2
  usage >&2
  exit 2
}

count() {
  [[ "${2:-}" =~ ^[0-9]+$ ]] || bad_usage "$1 needs a count"
}

FAIL_VERSION=0 FAIL_MANIFEST=0 FAIL_BUNDLE=0 FAIL_REPORT=0 FAIL_INIT_INFO=0
FAIL_PERF_UPLOAD=""
LIMIT_CODE=1 TIME_SCALE=1 FRESH=0 SCENARIO="" TARGET=mainland SERVER_CONFIG="" AGREEMENT_VERSION=1 PERF_SWITCHES=""
PLAYER_ARGS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --scenario) [ $# -ge 2 ] && [ -n "$2" ] || bad_usage "--scenario needs a name"; SCENARIO=$2; shift 2 ;;
    --target)
      case "${2:-}" in mainland|overseas) TARGET=$2 ;; *) bad_usage "--target is mainland or overseas" ;; esac
      shift 2 ;;
    --server-config)
      [ $# -ge 2 ] && [ -f "$2" ] || bad_usage "--server-config needs a readable file"
      SERVER_CONFIG=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --fail-version) count "$1" "${2:-}"; FAIL_VERSION=$2; shift 2 ;;
    --fail-manifest) count "$1" "${2:-}"; FAIL_MANIFEST=$2; shift 2 ;;
    --fail-bundle) count "$1" "${2:-}"; FAIL_BUNDLE=$2; shift 2 ;;
    --fail-report) count "$1" "${2:-}"; FAIL_REPORT=$2; shift 2 ;;
    --fail-init-info) count "$1" "${2:-}"; FAIL_INIT_INFO=$2; shift 2 ;;
    --limit-code) count "$1" "${2:-}"; LIMIT_CODE=$2; shift 2 ;;
    --fail-perf-upload) count "$1" "${2:-}"; FAIL_PERF_UPLOAD=$2; shift 2 ;;
    --agreement-version) count "$1" "${2:-}"; AGREEMENT_VERSION=$2; shift 2 ;;
    --perf-switches) [ $# -ge 2 ] || bad_usage "--perf-switches needs a list"; PERF_SWITCHES=$2; shift 2 ;;
    --time-scale) [ $# -ge 2 ] || bad_usage "--time-scale needs a value"; TIME_SCALE=$2; shift 2 ;;
    --fresh) FRESH=1; shift ;;
    -h|--help) usage; exit 0 ;;
    --) shift; PLAYER_ARGS=("$@"); break ;;
    *) bad_usage "unknown flag $1" ;;
  esac
done

BUILD_DIR=${BUILD_DIR:-build/run}
# QUORVEL_RUN_PREBUILT=1: use the binaries already in BUILD_DIR (the
# end-to-end tests run this script on their own build).
if [ "${QUORVEL_RUN_PREBUILT:-0}" != 1 ]; then
  scripts/install-deps.sh
  JOBS=${JOBS:-$(nproc)}
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS" --target quorvel_player quorvel_devserver sample_content perf_report_dump
fi

# The player's own usage needs no backend.
for arg in "${PLAYER_ARGS[@]}"; do
  case "$arg" in -h|--help) exec "$BUILD_DIR/apps/quorvel_player" --help ;; esac
done

DATA_DIR=${DATA_DIR:-$BUILD_DIR/data}
if [ "$FRESH" -eq 1 ]; then
  rm -rf "$DATA_DIR"
fi
mkdir -p "$DATA_DIR"

# The backend counts HTTP requests: each version or manifest attempt of the
# boot makes a main and a fallback try, each download attempt 1 + 2 tries.
RUN_TMP=$(mktemp -d)
PORT_FILE="$RUN_TMP/port"
LIVE_PORT_FILE="$RUN_TMP/live-port"
SERVER_LOG="$RUN_TMP/devserver.log"
PLAYER_LOG="$RUN_TMP/player.log"
SERVER_PID="" TEE_PID=""
# Listing the scenarios shows only their names.
QUIET=0
[ "$SCENARIO" = list ] && QUIET=1

# Stops the backend and waits for it and for the copy of its output.
stop_backend() {
  if [ -n "$SERVER_PID" ]; then
    kill -TERM "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
  fi
  if [ -n "$TEE_PID" ]; then
    wait "$TEE_PID" 2>/dev/null || true
    TEE_PID=""
  fi
}
cleanup() {
  stop_backend
  rm -rf "$RUN_TMP"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

BACKEND_ARGS=(--content "$BUILD_DIR/sample/content" --port 0 --port-file "$PORT_FILE"
  --live-port-file "$LIVE_PORT_FILE"
  --fail-version $((FAIL_VERSION * 2)) --fail-manifest $((FAIL_MANIFEST * 2))
  --fail-bundle $((FAIL_BUNDLE * 3)) --fail-report "$FAIL_REPORT"
  --fail-init-info "$FAIL_INIT_INFO" --agreement-version "$AGREEMENT_VERSION"
  --limit-code "$LIMIT_CODE")
[ -n "$SERVER_CONFIG" ] && BACKEND_ARGS+=(--app-server-config "$SERVER_CONFIG")
# The payment scenarios on the Linux payment SDK: pay items 2, 3 and 4 (unless
# --server-config names others), no simulation, the orders kept for the next run.
BACKEND_ARGS+=(--pay-state-file "$DATA_DIR/devserver_payments.json")
case "$SCENARIO" in
  pay|pay-cancel|pay-6001|pay-hang|pay-missed|pay-select|pay-limit)
    [ -n "$SERVER_CONFIG" ] || BACKEND_ARGS+=(--app-server-config "$PWD/scripts/pay/pay-items.json")
    BACKEND_ARGS+=(--pay-simulate off) ;;
esac
case "$SCENARIO" in
  pay-simulate) BACKEND_ARGS+=(--pay-status 5) ;;
  pay-cancel) PLAYER_ARGS+=(--pay-outcome cancel) ;;
  pay-6001) PLAYER_ARGS+=(--pay-outcome fail:6001) ;;
  pay-hang) PLAYER_ARGS+=(--pay-outcome hang) ;;
  pay-limit) BACKEND_ARGS+=(--pay-limit on) ;;
esac
# A random analytics key pair for this run, for the backend's ingest and the
# game (a 0600 file in RUN_TMP; never in the source tree, never printed).
ANALYTICS_KEY_FILE="$RUN_TMP/analytics.key"
(umask 077
 printf 'AK_%s\n%s\n' "$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')" \
   "$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')" > "$ANALYTICS_KEY_FILE")
BACKEND_ARGS+=(--analytics-key-file "$ANALYTICS_KEY_FILE"
  --abtest-experiments scripts/abtest/experiments.json)
[ -n "$PERF_SWITCHES" ] && BACKEND_ARGS+=(--perf-switches "$PERF_SWITCHES")
# The analyzer's uploaded reports, beside the data folder (emptied each run).
PERF_RECEIVED="$(dirname "$DATA_DIR")/perf-received"
rm -rf "$PERF_RECEIVED"
[ "$SCENARIO" = perf-upload-retry ] && [ -z "$FAIL_PERF_UPLOAD" ] && FAIL_PERF_UPLOAD=1
BACKEND_ARGS+=(--perf-received "$PERF_RECEIVED" --fail-perf-upload "${FAIL_PERF_UPLOAD:-0}")
# The analyzer's screenshots, as JPG files.
BACKEND_ARGS+=(--perf-images "$PERF_RECEIVED/images")
# The backend's accounts and tokens live beside the data folder, so a kept
# session is still known at the next run (--fresh removes both).
BACKEND_ARGS+=(--state-file "$DATA_DIR/devserver_accounts.json")
# expire-token: the first access token the backend issues is already expired.
[ "$SCENARIO" = expire-token ] && BACKEND_ARGS+=(--expire-first-tokens 1)

# The backend's output goes to its log and, through tee, to the screen.
mkfifo "$RUN_TMP/backend.fifo"
if [ "$QUIET" -eq 1 ]; then
  tee "$SERVER_LOG" < "$RUN_TMP/backend.fifo" > /dev/null &
else
  tee "$SERVER_LOG" < "$RUN_TMP/backend.fifo" &
fi
TEE_PID=$!
"$BUILD_DIR/devserver/quorvel_devserver" "${BACKEND_ARGS[@]}" > "$RUN_TMP/backend.fifo" 2>&1 &
SERVER_PID=$!

for _ in $(seq 1 100); do
  [ -s "$PORT_FILE" ] && [ -s "$LIVE_PORT_FILE" ] && break
  kill -0 "$SERVER_PID" 2>/dev/null || { echo "run.sh: the backend did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$PORT_FILE" ] || { echo "run.sh: the backend did not report its port" >&2; exit 1; }
BASE_URL="http://127.0.0.1:$(tr -d '[:space:]' < "$PORT_FILE")"

GAME_ARGS=(--game-arg "target=$TARGET")
[ -n "$SCENARIO" ] && GAME_ARGS+=(--game-arg "scenario=$SCENARIO")
GAME_ARGS+=(--game-arg "analytics_key_file=$ANALYTICS_KEY_FILE")
# The live session's server: the backend's websocket port.
[ "$SCENARIO" = perf-live ] &&
  GAME_ARGS+=(--game-arg "perf_live_url=ws://127.0.0.1:$(tr -d '[:space:]' < "$LIVE_PORT_FILE")/client")
# The sandbox payment runs in the SDK's Invitation environment.
[ "$SCENARIO" = pay-sandbox ] && GAME_ARGS+=(--game-arg "environment=invitation")

[ "$QUIET" -eq 1 ] || echo "[run] player against $BASE_URL, data in $DATA_DIR"
# One run of the player (extra flags appended); its exit code in PLAYER_EXIT.
run_player() {
  local flags=(--content-url "$BASE_URL" --report-url "$BASE_URL" --sdk-url "$BASE_URL"
    --privacy-url "$BASE_URL" --open-urls log --invitation-url "$BASE_URL"
    --data "$DATA_DIR" --assets "$BUILD_DIR/sample/assets" --time-scale "$TIME_SCALE"
    --network wifi "${GAME_ARGS[@]}" "$@" "${PLAYER_ARGS[@]}")
  set +e
  if [ "$QUIET" -eq 1 ]; then
    "$BUILD_DIR/apps/quorvel_player" "${flags[@]}" > "$PLAYER_LOG" 2>&1
  else
    "$BUILD_DIR/apps/quorvel_player" "${flags[@]}"
  fi
  PLAYER_EXIT=$?
  set -e
}
# Run 1 of a two-run scenario ends itself with SIGKILL (exit code 137);
# anything else fails the scenario.
expect_killed_run() {
  if [ "$PLAYER_EXIT" -ne 137 ]; then
    stop_backend
    echo "[run] scenario $SCENARIO FAILED (run 1 was to end by SIGKILL; exit code $PLAYER_EXIT)"
    exit 1
  fi
}
if [ "$SCENARIO" = perf-crash ]; then
  # Run 1 ends itself with SIGKILL one second after its exception; run 2 on
  # the same data folder reports the crash.
  run_player --game-arg crash_run=1
  expect_killed_run
  echo "[run] run 1 ended by SIGKILL as the scenario asked; run 2 on the same data folder"
  run_player --game-arg crash_run=2
elif [ "$SCENARIO" = perf-kill ]; then
  # Run 1 ends itself with SIGKILL once 30 samples are in the sync files;
  # run 2 (scenario perf-kill-recover) on the same data folder rebuilds the
  # AppKill report from them and uploads it.
  run_player
  expect_killed_run
  echo "[run] run 1 ended by SIGKILL as the scenario asked; run 2 (perf-kill-recover) on the same data folder"
  run_player --game-arg scenario=perf-kill-recover
else
  run_player
fi

# The player waited for its requests; the backend's log is complete once it
# and its tee have ended.
stop_backend

if [ "$SCENARIO" = list ]; then
  if [ "$PLAYER_EXIT" -ne 0 ]; then
    cat "$PLAYER_LOG"
    echo "[run] the player ended with code $PLAYER_EXIT before listing the scenarios"
    exit 1
  fi
  sed -n 's/^\[scenario\] list: //p' "$PLAYER_LOG"
  exit 0
fi

# A report file as perf_report_dump reads it (flags before the file), each
# line under "[dump] "; a file the reader refuses fails the scenario.
dump_report() {
  echo "[run] perf_report_dump $*:"
  set +e
  "$BUILD_DIR/apps/perf_report_dump" "$@" | sed 's/^/[dump] /'
  local code=${PIPESTATUS[0]}
  set -e
  if [ "$code" -ne 0 ]; then
    echo "[run] scenario $SCENARIO FAILED (perf_report_dump exit code $code)"
    exit 1
  fi
}
# perf-report-file: the report file the game wrote.
if [ "$SCENARIO" = perf-report-file ] && [ "$PLAYER_EXIT" -eq 0 ]; then
  dump_report "$DATA_DIR/perf-period.json"
fi
# perf-kill: the rebuilt report the backend kept (type, header, samples; the
# first and the last sample in full).
if [ "$SCENARIO" = perf-kill ] && [ "$PLAYER_EXIT" -eq 0 ]; then
  for f in "$PERF_RECEIVED"/*; do
    if [ -f "$f" ]; then dump_report --frames 0,29 "$f"; fi
  done
fi

echo "[run] reports the backend received:"
grep '\] report ' "$SERVER_LOG" | sed 's/^/[run]   /' || echo "[run]   none"
if [ -d "$PERF_RECEIVED" ]; then
  echo "[run] analyzer reports the backend kept:"
  for f in "$PERF_RECEIVED"/*; do
    [ -f "$f" ] || continue
    echo "[run]   $f ($(stat -c %s "$f") bytes)"
    # Its type and header as perf_report_dump reads them (the body is left out).
    if [ -x "$BUILD_DIR/apps/perf_report_dump" ]; then
      "$BUILD_DIR/apps/perf_report_dump" "$f" 2>&1 | awk '/^开始进行反序列化/ { exit } { print "[run]     " $0 }' || true
    fi
  done
fi
if [ -d "$PERF_RECEIVED/images" ]; then
  echo "[run] screenshots the backend kept:"
  for f in "$PERF_RECEIVED/images"/*; do
    [ -f "$f" ] || continue
    echo "[run]   $f ($(stat -c %s "$f") bytes)"
  done
fi
if [ -n "$SCENARIO" ]; then
  case $PLAYER_EXIT in
    0) echo "[run] scenario $SCENARIO passed"; exit 0 ;;
    1) echo "[run] scenario $SCENARIO did not run: the boot stopped on the splash screen"; exit 1 ;;
    *) echo "[run] scenario $SCENARIO FAILED (player exit code $PLAYER_EXIT)"; exit 1 ;;
  esac
fi
# A give-up is an outcome of the run, not a failure of the command.
case $PLAYER_EXIT in
  0) echo "[run] the boot handed over to the game"; exit 0 ;;
  1) echo "[run] the boot stopped on the splash screen (run again to see the previous_unfinished report)"; exit 0 ;;
  *) echo "[run] the player ended with code $PLAYER_EXIT"; exit "$PLAYER_EXIT" ;;
esac
