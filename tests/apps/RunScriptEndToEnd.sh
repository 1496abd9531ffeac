#!/usr/bin/env bash
# run.sh's command line on an existing build: --help of run.sh, the player
# and the backend; a bad flag; --scenario list; an unknown scenario; a
# scenario on the overseas target with another server configuration and a
# flag passed to the player; and nothing of run.sh's left running after it.
#   RunScriptEndToEnd.sh <build dir>
set -euo pipefail
BUILD=$1
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
OUT="$WORK/out.log"

fail() { echo "FAIL: $*"; echo "--- output"; cat "$OUT"; exit 1; }

# run <expected exit code> <command...>: output in $OUT.
run() {
  local want=$1
  shift
  set +e
  "$@" > "$OUT" 2>&1
  local code=$?
  set -e
  [ "$code" -eq "$want" ] || fail "$* exited with $code, not $want"
}
expect() { grep -qF -- "$1" "$OUT" || fail "no \"$1\" in the output"; }

runsh() { QUORVEL_RUN_PREBUILT=1 BUILD_DIR="$BUILD" DATA_DIR="$WORK/data" "$ROOT/run.sh" "$@"; }

run 0 "$ROOT/run.sh" --help
expect "--scenario NAME"
expect "-- FLAGS..."
run 0 "$BUILD/apps/quorvel_player" --help
expect "--game-arg"
expect "--network"
run 0 "$BUILD/devserver/quorvel_devserver" --help
expect "--fail-init-info"
run 0 runsh -- --help
expect "usage: quorvel_player"
run 2 "$ROOT/run.sh" --no-such-flag
expect "run.sh: unknown flag --no-such-flag"
run 2 "$ROOT/run.sh" --target moon
run 2 "$BUILD/apps/quorvel_player" --network moon

# The listing shows the names only, and run.sh leaves no process behind
# (its session is empty once it returned).
run 0 setsid bash -c 'echo $$ > "$0"; exec "$@"' "$WORK/sid" \
  env QUORVEL_RUN_PREBUILT=1 BUILD_DIR="$BUILD" DATA_DIR="$WORK/data" "$ROOT/run.sh" --scenario list
grep -qE '^sdk-config - ' "$OUT" || fail "no sdk-config in the list"
if grep -qF '[AppEntry]' "$OUT"; then fail "the list shows the boot"; fi
left=$(ps -o pid=,comm= -s "$(cat "$WORK/sid")" || true)
[ -z "$left" ] || fail "processes of run.sh still run: $left"

run 1 runsh --scenario no-such-scenario
expect "[scenario] unknown scenario \"no-such-scenario\" (known: sdk-config"
expect "[run] scenario no-such-scenario FAILED (player exit code 4)"

# Another server configuration, the overseas target, a flag for the player.
cat > "$WORK/config.json" <<'JSON'
{"app_auth_item":[{"category":3,"enable":true}],"app_pay_item":[{"category":1,"enable":true},{"category":2,"enable":true},{"category":3,"enable":false}]}
JSON
run 0 runsh --scenario sdk-config --target overseas --server-config "$WORK/config.json" -- --fps 120 --network carrier
expect "[player] game argument target=overseas"
expect "[player] network ReachableViaCarrierDataNetwork"
expect "[scenario] sdk-config: server configuration fetched"
expect "(target overseas)"
expect "ServerConfig() holds it: 1 login option(s), 2 payment option(s) enabled"
expect "[run] scenario sdk-config passed"
echo "PASS"
