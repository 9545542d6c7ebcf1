#!/usr/bin/env bash
# One table of the performance figures: the whole-frame game benchmark, a full headless level of the app,
# and the host benchmarks (navigation, physics, core, tweens).
#
#   bench/report/run.sh [--quick]      BUILD=<Release build dir> (default build/bench)
#
# --quick leaves out the host benchmarks. Prints "figure | value | goal | met?" as a Markdown table,
# followed by the machine's load; the raw outputs stay in the folder named on the last line.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/bench}
QUICK=0
[ "${1:-}" = "--quick" ] && QUICK=1
OUT=$(mktemp -d /tmp/skycrowd-report.XXXXXX)

if [ ! -f "$BUILD/build.ninja" ] && [ ! -f "$BUILD/Makefile" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$OUT/cmake.log" 2>&1
fi
targets="skycrowd skycrowd_window bench_game bench_level_run bench_bare_window"
[ $QUICK = 1 ] || targets="$targets nav_bench engine_physics_bench bench_core bench_tween"
for t in $targets; do
  cmake --build "$BUILD" --target "$t" >>"$OUT/build.log" 2>&1 || echo "build of $t failed (see $OUT/build.log)" >&2
done

find_bin() { find "$BUILD" -type f -name "$1" -perm -u+x 2>/dev/null | head -1; }
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

bench() {  # name binary [args]
  local name=$1 bin
  bin=$(find_bin "$2")
  shift 2
  if [ -z "$bin" ]; then echo "{}" >"$OUT/$name.json"; return; fi
  "$bin" --benchmark_format=json --benchmark_out="$OUT/$name.json" --benchmark_out_format=json "$@" \
    >"$OUT/$name.log" 2>&1 || true
}

# The game's whole frame, 40 and 400.
bench game bench_game

# A full level of the app: wall time, game time and peak memory of the binary itself.
SKY=$(find_bin skycrowd)
if [ -n "$SKY" ]; then
  rm -rf "$OUT/save"
  /usr/bin/time -v "$SKY" --headless --bot --levels 1 --quiet --report json --content "$ROOT/content" \
    --save-dir "$OUT/save" >"$OUT/level.json" 2>"$OUT/level.time" || true
  # Process start to the end of the first frame (and exit), five times.
  : >"$OUT/first-frame.txt"
  for i in 1 2 3 4 5; do
    rm -rf "$OUT/save1"
    t0=${EPOCHREALTIME/./}
    "$SKY" --headless --quiet --max-seconds 0.016 --content "$ROOT/content" --save-dir "$OUT/save1" >/dev/null 2>&1
    t1=${EPOCHREALTIME/./}
    echo $(( t1 - t0 )) >>"$OUT/first-frame.txt"
  done
fi
# Start-up and level load inside the same run (the app's Game and Bot, timed from the process's start).
RUN=$(find_bin bench_level_run)
if [ -n "$RUN" ]; then
  t0=${EPOCHREALTIME/./}
  "$RUN" --content "$ROOT/content" --levels 1 --t0-us "$t0" >"$OUT/level-run.json" 2>"$OUT/level-run.log" || true
fi

# Launch of the window against a bare SDL2 + GL window, alternating in one Xvfb (Mesa's software renderer).
BARE=$(find_bin bench_bare_window)
if [ -n "$SKY" ] && [ -n "$BARE" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1080x1920x24" "$ROOT/bench/launch/launch.sh" "$SKY" "$BARE" "$ROOT/content" "$OUT" 7 \
    >"$OUT/launch.log" 2>&1 || true
fi

if [ $QUICK = 0 ]; then
  bench nav nav_bench
  bench physics engine_physics_bench
  bench core bench_core
  bench tween bench_tween
fi

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
python3 "$ROOT/bench/report/table.py" "$OUT" "$load_before" "$load_after" "$(nproc)"
echo
echo "raw outputs: $OUT"
