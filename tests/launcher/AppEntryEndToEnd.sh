#!/usr/bin/env bash
# The player against the development backend, as child processes: a clean
# boot shows every stage; two failed version attempts are retried and still
# hand over; five give up and the backend receives "stage_failed"; the next
# run sends "previous_unfinished".
#   AppEntryEndToEnd.sh <player> <devserver> <content folder> <assets folder>
set -euo pipefail
PLAYER=$1 DEVSERVER=$2 CONTENT=$3 ASSETS=$4
WORK=$(mktemp -d)
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill -TERM "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; echo "--- player"; cat "$WORK/player.log" || true; echo "--- backend"; cat "$WORK/server.log" || true; exit 1; }

# run <name> <version requests to fail>: one backend and one player run on the
# shared data folder; the outputs stay in $WORK/player.log and server.log.
run() {
  rm -f "$WORK/port"
  "$DEVSERVER" --content "$CONTENT" --port 0 --port-file "$WORK/port" \
    --fail-version "$2" > "$WORK/server.log" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 1 100); do [ -s "$WORK/port" ] && break; sleep 0.05; done
  [ -s "$WORK/port" ] || fail "$1: the backend did not start"
  local url="http://127.0.0.1:$(tr -d '[:space:]' < "$WORK/port")"
  set +e
  "$PLAYER" --content-url "$url" --report-url "$url" --sdk-url "$url" --data "$WORK/data" --assets "$ASSETS" \
    --network wifi --time-scale 20 --linger-ms 1500 --max-seconds 60 > "$WORK/player.log" 2>&1
  PLAYER_EXIT=$?
  set -e
  kill -TERM "$SERVER_PID"; wait "$SERVER_PID" || true; SERVER_PID=""
}

expect() { grep -qF -- "$2" "$WORK/$1.log" || fail "no \"$2\" in the $1 output"; }
count() { grep -cF -- "$2" "$WORK/$1.log" || true; }

run clean 0
[ "$PLAYER_EXIT" -eq 0 ] || fail "clean: exit $PLAYER_EXIT"
for stage in asset_initialize package_initialize request_package_version update_manifest \
             load_aot_metadata download_hotfix_dll load_hotfix_assembly invoke_game_entry \
             load_loading_scene wait_all_ready; do
  expect player "[player] stage $stage ok"
done
expect player "[AppEntry] Invoke game entry"
expect player "[GameEntry] Start: channel=velmarsk, app version=9"
expect player "[player] launch trace completed by the game"
expect player "[GameEntry] SDK server configuration updated: 2 login option(s), 1 payment option(s) enabled"
[ "$(count server '] report ')" -eq 0 ] || fail "clean: a successful launch sent a report"

# Each version attempt makes a main and a fallback try.
run two_retries 4
[ "$PLAYER_EXIT" -eq 0 ] || fail "two_retries: exit $PLAYER_EXIT"
expect player "[AppEntry] Retry request version in 1000ms (1/5)"
expect player "[AppEntry] Retry request version in 2000ms (2/5)"
[ "$(count player 'Retry request version')" -eq 2 ] || fail "two_retries: not two retries"
expect player "[player] handed over to the game"

run give_up 10
[ "$PLAYER_EXIT" -eq 1 ] || fail "give_up: exit $PLAYER_EXIT"
expect player "[AppEntry] Request version failed too many times, abort"
expect player "[player] stage request_package_version FAILED"
expect server "report prod: type=stage_failed stage=request_package_version code=package_version_failed"

run next_launch 0
[ "$PLAYER_EXIT" -eq 0 ] || fail "next_launch: exit $PLAYER_EXIT"
expect server "report prod (batch): type=previous_unfinished stage=request_package_version code=unfinished"
echo "PASS"
