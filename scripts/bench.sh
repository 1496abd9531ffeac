#!/usr/bin/env bash
# The benchmarks as figures can be taken: builds a Release tree of its own
# (build/bench, no sanitizers; only the benchmark built, with the test
# helpers the counting benchmarks use), runs quorvel_bench with
# repetitions in random interleaving, pinned to one CPU when taskset is
# there, and prints min / median / max of every benchmark and, for the
# network round trips, the ratio of each paired round (the same repetition
# of SDK, HttpClient and bare libcurl) as median with min and max. On a
# shared machine only such side-by-side ratios say whether a goal holds.
#
#   scripts/bench.sh [--repetitions N] [--filter REGEX] [--cpu N] [--no-pin]
#                    [--alloc] [-- BENCHMARK FLAGS...]
#
#   --repetitions N  rounds of every benchmark (default 9)
#   --filter REGEX   only these benchmarks (Google Benchmark's filter)
#   --cpu N          the CPU to pin to (default: the last one)
#   --no-pin         do not pin
#   --out FILE       also keep the JSON results in FILE
#   --no-build       run the benchmarks already built in BUILD_DIR
#   --alloc          the allocation-counting executable (quorvel_bench_alloc)
set -euo pipefail
cd "$(dirname "$0")/.."

REPETITIONS=9 FILTER="." CPU="" PIN=1 OUT="" BUILD=1 TARGET=quorvel_bench EXTRA=()
while [ $# -gt 0 ]; do
  case "$1" in
    --repetitions) REPETITIONS=$2; shift 2 ;;
    --filter) FILTER=$2; shift 2 ;;
    --cpu) CPU=$2; shift 2 ;;
    --no-pin) PIN=0; shift ;;
    --out) OUT=$2; shift 2 ;;
    --no-build) BUILD=0; shift ;;
    --alloc) TARGET=quorvel_bench_alloc; shift ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    --) shift; EXTRA=("$@"); break ;;
    *) echo "bench.sh: unknown flag $1" >&2; exit 2 ;;
  esac
done

BUILD_DIR=${BUILD_DIR:-build/bench}
if [ "$BUILD" = 1 ]; then
  scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVEL_BUILD_TESTS=ON -DQUORVEL_BUILD_BENCH=ON >/dev/null
  cmake --build "$BUILD_DIR" -j "${JOBS:-8}" --target "$TARGET"
fi

RUN=()
if [ "$PIN" = 1 ] && command -v taskset >/dev/null; then
  [ -n "$CPU" ] || CPU=$(($(nproc) - 1))
  RUN=(taskset -c "$CPU")
  echo "Pinned to CPU $CPU"
fi
JSON=$(mktemp)
trap 'rm -f "$JSON"' EXIT
"${RUN[@]}" "$BUILD_DIR/$TARGET" \
  --benchmark_filter="$FILTER" \
  --benchmark_repetitions="$REPETITIONS" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=false \
  --benchmark_out="$JSON" --benchmark_out_format=json \
  --benchmark_format=console "${EXTRA[@]}" >/dev/null
[ -z "$OUT" ] || cp "$JSON" "$OUT"
python3 scripts/bench_summary.py "$JSON"
