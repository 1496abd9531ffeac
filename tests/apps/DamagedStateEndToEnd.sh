#!/usr/bin/env bash
# The player on a damaged data folder, as child processes against the
# development backend: it never crashes, writes one error line for the
# damage, and boots at the next start without one.
#   DamagedStateEndToEnd.sh <player> <devserver> <content> <assets> files|immutable|full-disk
# files: a random, a cut and a folder-shaped prefs.sqlite (and SDK storage).
# immutable: the data folder flagged immutable (exit 77 = skipped where the
# flag cannot be set). full-disk: the data folder on a full 64 MiB tmpfs in a
# mount namespace of our own (exit 77 where no tmpfs can be mounted).
set -euo pipefail
PLAYER=$1 DEVSERVER=$2 CONTENT=$3 ASSETS=$4 MODE=$5
WORK=$(mktemp -d)
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill -TERM "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  chattr -i "$WORK/data" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; echo "--- player"; cat "$WORK/player.log" || true; exit 1; }

"$DEVSERVER" --content "$CONTENT" --port 0 --port-file "$WORK/port" > "$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 100); do [ -s "$WORK/port" ] && break; sleep 0.05; done
[ -s "$WORK/port" ] || fail "the backend did not start"
export URL="http://127.0.0.1:$(tr -d '[:space:]' < "$WORK/port")"
export PLAYER ASSETS WORK

# run <name> <data folder>: one player run; its output stays in player.log.
run() {
  set +e
  "$PLAYER" --content-url "$URL" --report-url "$URL" --sdk-url "$URL" --data "$2" --assets "$ASSETS" \
    --time-scale 20 --linger-ms 500 --max-seconds 60 > "$WORK/player.log" 2>&1
  PLAYER_EXIT=$?
  set -e
  echo "$1: exit $PLAYER_EXIT"
}
export -f run

expect_boot() {  # <name>: exit 0 and the hand-over
  [ "$PLAYER_EXIT" -eq 0 ] || fail "$1: exit $PLAYER_EXIT"
  grep -qF "[player] handed over to the game" "$WORK/player.log" || fail "$1: no hand-over"
}
errors() { grep -c "$1" "$WORK/player.log" || true; }

case "$MODE" in
files)
  DATA=$WORK/data
  run first "$DATA"
  expect_boot first
  damage_random() { head -c 9000 /dev/urandom > "$1"; }
  damage_cut() { truncate -s 5000 "$1"; }
  damage_folder() { rm -f "$1"; mkdir -p "$1/inner"; }
  for damage in random cut folder; do
    "damage_$damage" "$DATA/prefs.sqlite"
    "damage_$damage" "$DATA/zelto_sdk_storage.sqlite"
    run "$damage" "$DATA"
    expect_boot "$damage"
    [ "$(errors "Cannot read $DATA/prefs.sqlite (.*): moved it to $DATA/prefs.sqlite.corrupt and started afresh")" -eq 1 ] \
      || fail "$damage: not one line for the moved preference file"
    [ -e "$DATA/prefs.sqlite.corrupt" ] || fail "$damage: no prefs.sqlite.corrupt"
    run "$damage-next" "$DATA"
    expect_boot "$damage-next"
    [ "$(errors "Cannot ")" -eq 0 ] || fail "$damage-next: a store error at the next start"
  done
  ;;
immutable)
  DATA=$WORK/data
  run first "$DATA"
  expect_boot first
  chattr +i "$DATA" 2>/dev/null || { echo "SKIP: cannot set the immutable flag here"; exit 77; }
  run immutable "$DATA"
  expect_boot immutable  # the module is cached; nothing needs writing
  [ "$(errors "Cannot open $DATA/prefs.sqlite")" -eq 1 ] || fail "immutable: not one line for the preferences"
  chattr -i "$DATA"
  run immutable-next "$DATA"
  expect_boot immutable-next
  [ "$(errors "Cannot ")" -eq 0 ] || fail "immutable-next: a store error at the next start"
  ;;
full-disk)
  mkdir "$WORK/mnt"
  # One shell in a mount namespace of its own holds the tmpfs for all runs.
  unshare -rm true 2>/dev/null || { echo "SKIP: no mount namespace here"; exit 77; }
  set +e
  unshare -rm bash -euo pipefail -c '
    mount -t tmpfs -o size=64m tmpfs "$WORK/mnt" || exit 77
    DATA=$WORK/mnt/data
    fail() { echo "FAIL: $*"; cat "$WORK/player.log"; exit 1; }
    run first "$DATA"
    [ "$PLAYER_EXIT" -eq 0 ] || fail "first: exit $PLAYER_EXIT"
    dd if=/dev/zero of="$WORK/mnt/filler" bs=64k 2>/dev/null || true
    run full "$DATA"
    [ "$PLAYER_EXIT" -lt 128 ] || fail "full: the player died (exit $PLAYER_EXIT)"
    grep -qF "[player] handed over to the game" "$WORK/player.log" || fail "full: no hand-over with the module cached"
    [ "$(grep -c "prefs.sqlite" "$WORK/player.log")" -eq 1 ] || fail "full: not one line for the preferences"
    rm "$WORK/mnt/filler"
    run after "$DATA"
    [ "$PLAYER_EXIT" -eq 0 ] || fail "after: exit $PLAYER_EXIT"
    [ "$(grep -c "Cannot " "$WORK/player.log")" -eq 0 ] || fail "after: a store error with space again"
  '
  rc=$?
  set -e
  [ "$rc" -ne 77 ] || { echo "SKIP: cannot mount a tmpfs here"; exit 77; }
  [ "$rc" -eq 0 ] || exit "$rc"
  ;;
*) echo "unknown mode $MODE"; exit 2 ;;
esac
echo "PASS"
