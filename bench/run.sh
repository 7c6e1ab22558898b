#!/bin/sh
# Runs every measurement of a build folder and prints the figures against their limits as one
# table: sh bench/run.sh BUILD_DIR [benchmark options]
# Each benchmark program's own report and JSON go to BUILD_DIR/bench-results/, with the
# whole-process figures of the real BUILD_DIR/racelot (bench/session_bench.py: idle, start-up to
# the title with the caller's terminal answering at once, memory, bytes a race;
# bench/memory_bench.py: the memory of each of 16 nodes running at once; bench/host_scale.py:
# N nodes racing at once on two cores, as a door host runs them). Extra arguments go
# to every benchmark program. RACELOT_BENCH_IDLE_SECONDS (default 60) sets how long the door sits
# at the main-menu prompt for the idle figures.
set -eu
build_dir=${1:?usage: bench/run.sh BUILD_DIR [benchmark options]}
shift
source_dir=$(cd "$(dirname "$0")/.." && pwd)
results="$build_dir/bench-results"
mkdir -p "$results"
rm -f "$results"/*.json "$results"/*.txt
found=0
for bench in "$build_dir"/bench/*_bench; do
  [ -x "$bench" ] || continue
  found=1
  name=$(basename "$bench")
  started=$(date +%s)
  "$bench" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" \
    > "$results/$name.txt" 2>&1 || echo "$name failed: see $results/$name.txt"
  echo "$name: $(($(date +%s) - started)) s"
done
if [ "$found" -eq 0 ]; then
  echo "no benchmark programs in $build_dir/bench (configure with -DRACELOT_BENCH=ON)"
  exit 1
fi
started=$(date +%s)
/usr/bin/python3 "$source_dir/bench/session_bench.py" "$build_dir/racelot" "$results/session.json" \
  --idle-seconds "${RACELOT_BENCH_IDLE_SECONDS:-60}" > "$results/session.txt" 2>&1 ||
  echo "session_bench failed: see $results/session.txt"
echo "session_bench: $(($(date +%s) - started)) s"
started=$(date +%s)
/usr/bin/python3 "$source_dir/bench/memory_bench.py" "$build_dir/racelot" "$results/memory.json" \
  > "$results/memory.txt" 2>&1 || echo "memory_bench failed: see $results/memory.txt"
echo "memory_bench: $(($(date +%s) - started)) s"
started=$(date +%s)
# The door host's scale, a short run by default; RACELOT_BENCH_HOST_NODES and
# RACELOT_BENCH_HOST_SECONDS set the full one (bench/README.md).
/usr/bin/python3 "$source_dir/bench/host_scale.py" "$build_dir/racelot" "$results/host_scale.json" \
  --nodes "${RACELOT_BENCH_HOST_NODES:-16,250}" --seconds "${RACELOT_BENCH_HOST_SECONDS:-60}" \
  > "$results/host_scale.txt" 2>&1 || echo "host_scale failed: see $results/host_scale.txt"
echo "host_scale: $(($(date +%s) - started)) s"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
  "Linux $(uname -r), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "reports: $results"
# The table's exit status: 1 when a figure is missing (a program or a measurement failed).
/usr/bin/python3 "$source_dir/bench/table.py" "$results"
