#!/bin/sh
# Runs every libFuzzer target of a fuzz build for a while and reports what each did.
#   fuzz/run.sh BUILD-DIR SECONDS
# New inputs go to BUILD-DIR/fuzz-corpus/<target> (the seed corpus in fuzz/corpus/ is only read);
# a finding is written to BUILD-DIR/findings/ and ends the run with a failure.
set -u
build=$(cd "$1" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
mkdir -p "$build/findings"
for program in "$build"/fuzz/*_fuzz; do
  name=$(basename "$program" _fuzz)
  work="$build/fuzz-corpus/$name"
  mkdir -p "$work"
  log="$build/findings/$name.log"
  # Each run starts in a folder of its own: the targets that touch files work in their cwd.
  (cd "$work" && "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
     "$work" "$here/corpus/$name") > "$log" 2>&1
  result=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [ $result -eq 0 ]; then
    printf '%-14s %10s runs %8s/s  ok\n' "$name" "${runs:-?}" "${speed:-?}"
  else
    printf '%-14s %10s runs %8s/s  FINDING, see %s\n' "$name" "${runs:-?}" "${speed:-?}" "$log"
    status=1
  fi
done
exit $status
