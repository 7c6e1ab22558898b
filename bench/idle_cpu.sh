#!/bin/sh
# CPU cost of a caller who sits at a prompt: the real racelot in a local session in tmux, parked
# at the main-menu prompt for SECONDS (default 60): usage sh bench/idle_cpu.sh [BINARY] [SECONDS].
# Reports the CPU time of all the door's threads (the scheduler's nanosecond account) over the wall
# time, and its wake-ups a second (voluntary and forced context switches), on one line that
# bench/session_bench.py reads: "idle: cpu_s=... wall_s=... wakeups_per_s=... share_pct=...".
set -eu
binary=${1:-build/racelot}
seconds=${2:-60}
binary=$(realpath "$binary")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
session="racelot-idle"
# A tmux server of its own, its socket in the run's folder, so that other runs never meet it.
tmux() { command tmux -S "$work/tmux.sock" -f /dev/null "$@"; }
trap 'tmux kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$source_dir/data/RACELOT.DAT" "$work/"
# exec: the pane's process is the door itself, not a shell waiting for it.
tmux new-session -d -s "$session" -x 80 -y 25 -c "$work" \
  "exec env RACELOT_SYSOP_DIR='$work/consoles' '$binary' LOCAL"
# Title screen, press Enter, payday screen, press Enter: the main-menu prompt. Enter goes in only
# while a screen asks for it.
at_menu=0
for _ in $(seq 1 60); do
  sleep 0.5
  screen=$(tmux capture-pane -t "$session" -p)
  if echo "$screen" | grep -q "Enter Your Command"; then
    at_menu=1
    break
  fi
  if echo "$screen" | grep -q "Press (ENTER) to Continue"; then
    tmux send-keys -t "$session" Enter
    sleep 0.5
  fi
done
if [ "$at_menu" -eq 0 ]; then
  echo "idle: error: the main menu never appeared"
  tmux capture-pane -t "$session" -p
  exit 1
fi
sleep 1
pid=$(tmux list-panes -t "$session" -F '#{pane_pid}')
# CPU nanoseconds and context switches, summed over the process's threads.
sample() {
  cpu=0
  switches=0
  for task in /proc/"$pid"/task/*; do
    cpu=$((cpu + $(cut -d' ' -f1 "$task/schedstat")))
    switches=$((switches + $(awk '/ctxt_switches/ {s += $2} END {print s}' "$task/status")))
  done
  echo "$cpu $switches $(date +%s.%N)"
}
start=$(sample)
sleep "$seconds"
end=$(sample)
if ! tmux capture-pane -t "$session" -p | grep -q "Enter Your Command"; then
  echo "idle: error: the door left the main-menu prompt"
  exit 1
fi
echo "$start $end" | awk '{
  cpu = ($4 - $1) / 1e9; wall = $6 - $3; wakeups = ($5 - $2) / wall;
  printf "idle: cpu_s=%.4f wall_s=%.2f wakeups_per_s=%.1f share_pct=%.3f (target < 0.5 %%)\n",
         cpu, wall, wakeups, 100 * cpu / wall }'
