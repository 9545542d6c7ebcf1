#!/usr/bin/env bash
# Runs every test binary of a build folder once as a whole, in shuffled order (ctest runs one test per
# process, which hides tests that depend on what an earlier test left behind). The seed of each run is
# printed on failure; repeat a run with: BINARY --gtest_shuffle --gtest_random_seed=SEED
# Usage: [SHUFFLED_TIMEOUT=SECONDS] scripts/run-shuffled.sh BUILD_DIR [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
jobs=${2:-$(nproc)}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
mapfile -t binaries < <(find "$build/tests" -type f -executable -name '*_tests' | sort)
[ ${#binaries[@]} -gt 0 ] || { echo "run-shuffled: no test binaries under $build/tests" >&2; exit 1; }
# A binary that hangs fails on its own after this many seconds instead of holding the whole run.
export SHUFFLED_TIMEOUT=${SHUFFLED_TIMEOUT:-1800}
run_one() {
  local bin=$1 log=$2/$(basename "$1").log rc=0
  timeout --kill-after=10 "$SHUFFLED_TIMEOUT" "$bin" --gtest_shuffle >"$log" 2>&1 || rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "shuffled: $(basename "$bin") passed"
  else
    local why="exit status $rc"
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then why="still running after $SHUFFLED_TIMEOUT s"; fi
    echo "shuffled: $(basename "$bin") FAILED ($why, $(grep -m1 -o 'seed of [0-9]*' "$log"))"
    cat "$log"
    return 1
  fi
}
export -f run_one
printf '%s\n' "${binaries[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$logs"
