#!/usr/bin/env bash
# ./run.sh --scenario ui-toasts with the UI walk scripts/ui/demo-toasts.json
# and --frames on an existing build: run.sh exits 0, the walk finished, and
# the frames are PNG files of the screen's size (the splash, the toast
# fading in and out, the alert).
#   UiToastsEndToEnd.sh <build dir>
set -euo pipefail
BUILD=$1
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
OUT="$WORK/run.log"
FRAMES="$WORK/frames"

fail() { echo "FAIL: $*"; echo "--- run.sh output"; cat "$OUT"; exit 1; }
. "$ROOT/tests/apps/PngSize.sh"

set +e
QUORVEL_RUN_PREBUILT=1 BUILD_DIR="$BUILD" DATA_DIR="$WORK/data" \
  "$ROOT/run.sh" --fresh --scenario ui-toasts -- --frames "$FRAMES" --frame-every 20 \
  --screen 960x540 --ui-script "$ROOT/scripts/ui/demo-toasts.json" > "$OUT" 2>&1
CODE=$?
set -e
[ "$CODE" -eq 0 ] || fail "run.sh exited with $CODE"
for line in "[scenario] ui-toasts passed" "[run] scenario ui-toasts passed" \
            "[walk] finished (11 steps)" "[scenario]   ok: the alert's button ran its action"; do
  grep -qF -- "$line" "$OUT" || fail "no line \"$line\""
done
if grep -qF "FAILED" "$OUT"; then fail "a line holds FAILED"; fi
for shot in splash toast-fading-in toast toast-fading-out alert; do
  f="$FRAMES/shot-$shot.png"
  [ -s "$f" ] || fail "missing $f"
  size=$(png_size "$f")
  [ "$size" = "960 540" ] || fail "$f is not 960x540 ($size)"
done
ls "$FRAMES"/frame-*.png > /dev/null 2>&1 || fail "no periodic frame files"
echo "PASS"
