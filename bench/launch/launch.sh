#!/usr/bin/env bash
# Launch to first frame of the game's window against a bare SDL2 + OpenGL window, alternating, under one
# Xvfb server (run this inside xvfb-run). Mesa's shader cache starts empty in OUT/mesa-cache, so the
# first game launch is a cold one and the others are second launches.
#
#   bench/launch/launch.sh SKYCROWD BARE CONTENT OUT [RUNS]
#
# Writes OUT/launch.jsonl: one line per launch, {"program", "run", "launchMs", "stats"}, launchMs from just
# before the process was started to its first frame.
set -uo pipefail
SKY=$1 BARE=$2 CONTENT=$3 OUT=$4 RUNS=${5:-7}
export MESA_SHADER_CACHE_DIR="$OUT/mesa-cache"
rm -rf "$MESA_SHADER_CACHE_DIR"
: >"$OUT/launch.jsonl"
at_us() { sed -n 's/.*"firstFrameAtUs": \([0-9]*\).*/\1/p' <<<"$1"; }
for i in $(seq 1 "$RUNS"); do
  rm -rf "$OUT/launch-save"
  t0=${EPOCHREALTIME/./}
  s=$("$SKY" --max-seconds 0.05 --stats --quiet --content "$CONTENT" --save-dir "$OUT/launch-save" 2>/dev/null | tail -1)
  at=$(at_us "$s")
  [ -n "$at" ] && echo "{\"program\": \"skycrowd\", \"run\": $i, \"launchMs\": $(( (at - t0) / 100 ))e-1, \"stats\": $s}" >>"$OUT/launch.jsonl"
  t0=${EPOCHREALTIME/./}
  b=$("$BARE" 2>/dev/null | tail -1)
  at=$(at_us "$b")
  [ -n "$at" ] && echo "{\"program\": \"bare\", \"run\": $i, \"launchMs\": $(( (at - t0) / 100 ))e-1, \"stats\": $b}" >>"$OUT/launch.jsonl"
done
