#!/bin/sh
# Runs every benchmark program of a build folder: sh bench/run.sh BUILD_DIR [benchmark options]
set -eu
build_dir=${1:?usage: bench/run.sh BUILD_DIR [benchmark options]}
shift
found=0
for bench in "$build_dir"/bench/*_bench; do
  [ -x "$bench" ] || continue
  found=1
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
if [ "$found" -eq 0 ]; then
  echo "no benchmark programs in $build_dir/bench (configure with -DRACELOT_BENCH=ON)"
  exit 1
fi
