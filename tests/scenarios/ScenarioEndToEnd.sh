#!/usr/bin/env bash
# One scenario as the main job runs it: run.sh on an existing build, a fresh
# data folder, `--scenario NAME`. Passes when run.sh exits 0, reports the
# scenario passed, and its output holds what <NAME>.expect lists:
#   a text             a line containing it, after the one matched before
#   [devserver] text   a backend line containing it, anywhere (the backend's
#                      output reaches the screen through a pipe of its own)
#   !text              no line contains it
#   # ...              a comment
#   #first NAME [FLAGS] scenario NAME runs first, with a fresh data folder
#                      and the same flags (or FLAGS when given); this one
#                      then keeps its data
#   #shot NAME         the run wrote the frame shot-NAME.png; "@FRAMES@" in
#                      the flags is the run's frame folder
#   ScenarioEndToEnd.sh <scenario> <build dir> <expect file> [run.sh flags...]
set -euo pipefail
NAME=$1 BUILD=$2 EXPECT=$3
shift 3
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
OUT="$WORK/run.log"

fail() { echo "FAIL: $*"; echo "--- run.sh output"; cat "$OUT"; exit 1; }

FRAMES="$WORK/frames"
ARGS=()
for arg in "$@"; do ARGS+=("${arg//@FRAMES@/$FRAMES}"); done
set -- ${ARGS[@]+"${ARGS[@]}"}

read -r -a FIRST_LINE <<< "$(sed -n 's/^#first //p' "$EXPECT" | head -n 1)"
FIRST=${FIRST_LINE[0]:-}
FRESH=--fresh
if [ -n "$FIRST" ]; then
  FIRST_FLAGS=("$@")
  if [ "${#FIRST_LINE[@]}" -gt 1 ]; then FIRST_FLAGS=("${FIRST_LINE[@]:1}"); fi
  QUORVEL_RUN_PREBUILT=1 BUILD_DIR="$BUILD" DATA_DIR="$WORK/data" \
    "$ROOT/run.sh" --fresh --scenario "$FIRST" ${FIRST_FLAGS[@]+"${FIRST_FLAGS[@]}"} > "$WORK/first.log" 2>&1 ||
    { echo "FAIL: the first scenario $FIRST did not pass"; cat "$WORK/first.log"; exit 1; }
  FRESH=""
fi
set +e
QUORVEL_RUN_PREBUILT=1 BUILD_DIR="$BUILD" DATA_DIR="$WORK/data" \
  "$ROOT/run.sh" $FRESH --scenario "$NAME" "$@" > "$OUT" 2>&1
CODE=$?
set -e
[ "$CODE" -eq 0 ] || fail "run.sh exited with $CODE"
grep -qxF "[run] scenario $NAME passed" "$OUT" || fail "no \"[run] scenario $NAME passed\""

mapfile -t LINES < "$OUT"
at=0
while IFS= read -r want || [ -n "$want" ]; do
  case "$want" in
    '#shot '*)
      [ -s "$FRAMES/shot-${want#\#shot }.png" ] || fail "no frame shot-${want#\#shot }.png" ;;
    ''|'#'*) continue ;;
    '!'*)
      if grep -qF -- "${want:1}" "$OUT"; then fail "a line holds \"${want:1}\""; fi ;;
    '[devserver] '*)
      grep -F -- "[devserver]" "$OUT" | grep -qF -- "${want#\[devserver\] }" ||
        fail "no backend line holds \"${want#\[devserver\] }\"" ;;
    *)
      found=0
      while [ "$at" -lt "${#LINES[@]}" ]; do
        line=${LINES[$at]}
        at=$((at + 1))
        if [[ "$line" == *"$want"* ]]; then found=1; break; fi
      done
      [ "$found" -eq 1 ] || fail "no line holds \"$want\" (in this order)" ;;
  esac
done < "$EXPECT"
echo "PASS"
