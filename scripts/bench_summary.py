#!/usr/bin/env python3
"""Summary of a Google Benchmark JSON file with repetitions (scripts/bench.sh):
min / median / max of every benchmark's time and counters, and the ratio of
each paired round of the network round trips (the same repetition index)."""
import json
import statistics
import sys
from collections import defaultdict

# (label, numerator, denominator): ratios of paired rounds.
RATIOS = [
    ("SDK / bare libcurl", "BM_SdkSignedPostRoundTrip", "BM_BareCurlPostRoundTrip"),
    ("HttpClient / bare libcurl", "BM_HttpClientPostRoundTrip", "BM_BareCurlPostRoundTrip"),
]
SKIPPED_COUNTERS = {"iterations", "real_time", "cpu_time", "repetitions", "repetition_index",
                    "threads", "family_index", "per_family_instance_index"}


def spread(values, digits=3):
    return "{:.{d}f} / {:.{d}f} / {:.{d}f}".format(
        min(values), statistics.median(values), max(values), d=digits)


def Family(by_name, family):
    """The runs of one benchmark, whatever its suffixes ("/real_time")."""
    return [r for name, rows in by_name.items() if name.split("/")[0] == family for r in rows]


def main(path):
    with open(path) as f:
        data = json.load(f)
    runs = [b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    by_name = defaultdict(list)
    for run in runs:
        if run.get("error_occurred"):
            print("ERROR in {}: {}".format(run["name"], run.get("error_message", "")))
            continue
        by_name[run["run_name"]].append(run)

    print("{}, {} CPUs, load average {}".format(
        data["context"].get("date", ""), data["context"].get("num_cpus", "?"),
        " ".join("{:.1f}".format(x) for x in data["context"].get("load_avg", []))))
    print("min / median / max over repetitions")
    for name, rows in by_name.items():
        unit = rows[0].get("time_unit", "ns")
        print("{}  ({} repetitions)".format(name, len(rows)))
        print("  real {} {}".format(spread([r["real_time"] for r in rows]), unit))
        print("  cpu  {} {}".format(spread([r["cpu_time"] for r in rows]), unit))
        for key in rows[0]:
            value = rows[0][key]
            if key in SKIPPED_COUNTERS or not isinstance(value, (int, float)) or isinstance(value, bool):
                continue
            print("  {} {}".format(key, spread([float(r[key]) for r in rows])))

    for label, top, bottom in RATIOS:
        tops = {r["repetition_index"]: r["real_time"] for r in Family(by_name, top)}
        bottoms = {r["repetition_index"]: r["real_time"] for r in Family(by_name, bottom)}
        paired = [tops[i] / bottoms[i] for i in sorted(tops) if i in bottoms and bottoms[i] > 0]
        if paired:
            print("{}: {}x (min / median / max of {} paired rounds)".format(
                label, spread(paired, 2), len(paired)))


if __name__ == "__main__":
    main(sys.argv[1])
