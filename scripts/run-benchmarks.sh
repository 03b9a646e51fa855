#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/), runs them pinned to one
# core with interleaved repetitions, and prints one line for every pair of
# ours and its peer (bench/peers.txt and the naming convention it describes):
# our row, our time, the peer's row, its time, and the ratio peer / ours
# (above 1 when ours is faster). Times are medians of the repetitions (with
# one repetition, the times of the single runs).
#   scripts/run-benchmarks.sh [FILTER]   FILTER: a regex of row names (both rows of a pair)
# Environment: BENCH_REPETITIONS (default 5), BENCH_MIN_TIME (seconds a
# repetition runs at least, default Google Benchmark's), BENCH_CORE (default
# the last core this shell may run on), DEMOPLAYER_BENCH_AVX2_ONLY=1 (the fast
# paths as on a processor without AVX-512). The report starts with the
# processor and whether the AVX-512 paths ran; it is kept whole in
# build-bench/benchmarks.json.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh tests
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDEMOPLAYER_TESTS=OFF -DDEMOPLAYER_BENCH=ON >/dev/null
echo "Building the benchmarks (log: build-bench/build.log)"
cmake --build build-bench -j "$(nproc)" --target demoplayer_bench >build-bench/build.log 2>&1 || {
  tail -n 40 build-bench/build.log
  exit 1
}

core="${BENCH_CORE:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}"
repetitions="${BENCH_REPETITIONS:-5}"
report=build-bench/benchmarks.json
options=(--benchmark_filter="${1:-.}" --benchmark_repetitions="$repetitions"
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
  --benchmark_out="$report" --benchmark_out_format=json)
[ -n "${BENCH_MIN_TIME:-}" ] && options+=(--benchmark_min_time="$BENCH_MIN_TIME")
echo "Running on core $core, $repetitions interleaved repetitions (progress: build-bench/benchmarks.txt)"
status=0
taskset -c "$core" build-bench/bench/demoplayer_bench "${options[@]}" >build-bench/benchmarks.txt 2>&1 || status=$?

python3 - "$report" bench/peers.txt <<'EOF'
import json, re, sys

report, table = sys.argv[1], sys.argv[2]
whole = json.load(open(report))
context = whole.get("context", {})
print(f"Processor: {context.get('processor', 'unknown')}; AVX-512 paths: {context.get('avx512_paths', 'unknown')}")
runs = whole["benchmarks"]
scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# row -> ns: the median of its repetitions, or the time of its one run (only
# aggregates are reported, and Google Benchmark computes none of one run).
median = {}
for run in runs:
    if run.get("error_occurred"):
        continue
    if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
        continue
    # Manual-time rows (a child process measures) count wall time; the others CPU time.
    wall = "manual_time" in run["run_name"] or "real_time" in run["run_name"]
    time = run["real_time" if wall else "cpu_time"] * scale[run["time_unit"]]
    # The row as bench/peers.txt names it: without the segments Google Benchmark adds (iterations:200, manual_time).
    name = "/".join(part for part in run["run_name"].split("/")
                    if ":" not in part and part not in ("manual_time", "real_time"))
    median.setdefault(name, time)

def split(row):
    family, _, args = row.partition("/")
    return family, ("/" + args if args else "")

pairs = []
def add(ours, peer):
    if ours in median and peer in median and ours != peer and (ours, peer) not in pairs:
        pairs.append((ours, peer))

listed = {}
for line in open(table):
    words = line.split("#")[0].split()
    if len(words) == 2:
        listed.setdefault(words[0], []).append(words[1])

peer_words = ("OpenCv", "Eigen", "Assimp", "Pixman", "Sdl", "Llvmpipe", "PlainLoops", "PlainLoop", "BoxLoop",
              "PeerTransform", "Memcpy", "Memset")
for row in median:
    family, args = split(row)
    for peer in listed.get(family, []):
        add(row, peer + args if peer + args in median else peer)
    for word in peer_words:
        add(row, family + word + args)
    if row.endswith("/ours"):
        stem = row[: -len("ours")]
        for other in median:
            if other.startswith(stem) and "/" not in other[len(stem):]:
                add(row, other)

def shown(ns):
    for unit, size in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= size:
            return f"{ns / size:.3f} {unit}"
    return f"{ns:.1f} ns"

# In name order, numbers by value (the interleaved report comes in a random order).
def order(pair):
    return [[(int(part) if part.isdigit() else part) for part in re.split(r"(\d+)", row)] for row in pair]
pairs.sort(key=order)

width = max([len(o) for o, _ in pairs] + [len(p) for _, p in pairs] + [4])
print(f"{'ours':<{width}} {'time':>11}  {'peer':<{width}} {'time':>11}  peer/ours")
for ours, peer in pairs:
    print(f"{ours:<{width}} {shown(median[ours]):>11}  {peer:<{width}} {shown(median[peer]):>11}  "
          f"{median[peer] / median[ours]:9.2f}")
paired = {row for pair in pairs for row in pair}
alone = sorted(row for row in median if row not in paired)
if alone:
    print(f"\n{len(alone)} rows without a peer: {' '.join(alone)}")
failed = sorted({f'{run["run_name"]} ({run.get("error_message", "")})' for run in runs if run.get("error_occurred")})
if failed:
    print(f"\n{len(failed)} rows failed: {' '.join(failed)}")
EOF
exit $status
