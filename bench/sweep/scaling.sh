#!/usr/bin/env bash
# The full campaign (every level x starting crowds 1-9 x seeds 1-10) at several --jobs, as a Markdown table
# of wall times and speed-ups against --jobs 1, with the machine's load before each run; then a check that
# every run wrote the same table and chart.
#
#   bench/sweep/scaling.sh [BINARY [CONTENT [JOBS...]]]
#
# Defaults: build/release/app/skycrowd, content, 1 2 4 8 and every usable core. Other work on the machine
# shows in the load column and slows the wide runs most.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/release/app/skycrowd}
content=${2:-content}
shift $(( $# < 2 ? $# : 2 ))
cores=$(nproc)
jobs=("$@")
[ ${#jobs[@]} -eq 0 ] && jobs=(1 2 4 8 "$cores")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "| --jobs | wall s | speed-up | load before |"
echo "|---|---|---|---|"
base=""
for j in "${jobs[@]}"; do
  load=$(cut -d' ' -f1 /proc/loadavg)
  start=$(date +%s.%N)
  "$bin" --sweep --content "$content" --sweep-seeds 1 2 3 4 5 6 7 8 9 10 --jobs "$j" --sweep-out "$out/j$j" >/dev/null
  wall=$(echo "$(date +%s.%N) - $start" | bc)
  [ -z "$base" ] && base=$wall
  printf "| %s | %.1f | %.2f | %s |\n" "$j" "$wall" "$(echo "$base / $wall" | bc -l)" "$load"
done
first=${jobs[0]}
for j in "${jobs[@]}"; do
  cmp -s "$out/j$first/sweep.csv" "$out/j$j/sweep.csv" && cmp -s "$out/j$first/sweep.png" "$out/j$j/sweep.png" ||
    { echo "--jobs $j wrote other files than --jobs $first" >&2; exit 1; }
done
echo "$(head -1 "$out/j$first/sweep.csv" | sed 's/^# //'): the same files at every --jobs"
