#!/usr/bin/env bash
# The screen orientation on an existing build: the privacy walk
# (scripts/ui/privacy-agree.json) with --frames shoots the consent dialog in
# landscape, turns the screen to portrait and shoots it again: the PNG
# files are 960x540 and 540x960. Then the player's --orientation portrait
# on the wider --screen reports the swapped size.
#   OrientationEndToEnd.sh <build dir>
set -euo pipefail
BUILD=$1
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
OUT="$WORK/run.log"
FRAMES="$WORK/frames"

fail() { echo "FAIL: $*"; echo "--- run.sh output"; cat "$OUT"; exit 1; }
runsh() {
  set +e
  QUORVEL_RUN_PREBUILT=1 BUILD_DIR="$BUILD" DATA_DIR="$WORK/data" "$ROOT/run.sh" --fresh "$@" > "$OUT" 2>&1
  local code=$?
  set -e
  [ "$code" -eq 0 ] || fail "run.sh $* exited with $code"
}
. "$ROOT/tests/apps/PngSize.sh"

runsh --scenario privacy -- --frames "$FRAMES" --frame-every 600 --screen 960x540 \
  --ui-script "$ROOT/scripts/ui/privacy-agree.json"
grep -qF "[run] scenario privacy passed" "$OUT" || fail "the privacy scenario did not pass"
grep -qF "[walk] finished (8 steps)" "$OUT" || fail "the walk did not finish"
for shot in "consent-landscape 960 540" "consent-portrait 540 960"; do
  set -- $shot
  f="$FRAMES/shot-$1.png"
  [ -s "$f" ] || fail "missing $f"
  size=$(png_size "$f")
  [ "$size" = "$2 $3" ] || fail "$f is not $2x$3 ($size)"
done

runsh --scenario sdk-config -- --orientation portrait --screen 960x540 --frames "$WORK/frames2" \
  --frame-every 600
grep -qF "frames, screen 540x960" "$OUT" || fail "--orientation portrait did not swap the screen"
echo "PASS"
