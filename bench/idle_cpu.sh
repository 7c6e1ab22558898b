#!/bin/sh
# CPU cost of a caller who sits at a prompt: the real racelot in a local session in tmux, parked
# at the main-menu prompt for SECONDS (default 30), reported as CPU time / wall time.
set -eu
binary=${1:-build/racelot}
seconds=${2:-30}
binary=$(realpath "$binary")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
session="racelot-idle-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$source_dir/data/RACELOT.DAT" "$work/"
tmux new-session -d -s "$session" -x 80 -y 25 -c "$work" "$binary LOCAL"
# Title screen, press Enter, payday screen, press Enter: the main menu prompt.
for _ in 1 2 3 4 5 6; do
  sleep 3
  if tmux capture-pane -t "$session" -p | grep -q "Enter Your Command"; then break; fi
  tmux send-keys -t "$session" Enter
done
pid=$(tmux list-panes -t "$session" -F '#{pane_pid}')
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start=$(date +%s.%N)
sleep "$seconds"
end_ticks=$(ticks)
end=$(date +%s.%N)
echo "$start_ticks $end_ticks $start $end $hz" | awk '{
  cpu = ($2 - $1) / $5; wall = $4 - $3;
  printf "idle: cpu %.3f s over %.1f s wall = %.3f %% of one core (target < 0.5 %%)\n",
         cpu, wall, 100 * cpu / wall }'
