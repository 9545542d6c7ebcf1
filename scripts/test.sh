#!/usr/bin/env bash
# Installs what is needed, builds the plain (warnings as errors) and the sanitizer builds, runs every test:
# in the plain build under ctest (one test per process) and then every test binary once as a whole in
# shuffled order; in the address/undefined-behaviour build every test binary whole and shuffled; in the
# thread sanitizer build the tests of the code that runs threads; then the browser build in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=${JOBS:-$(nproc)}  # JOBS caps the parallelism on a shared machine
# The shipped scenes are written by the level generator: they must be what it writes now.
python3 tools/levelgen.py --check
for preset in ci ci-asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  # One test a process in the plain build; the sanitizer build runs every binary whole only (the same tests,
  # a sixth of the machine time of one process each).
  if [ "$preset" = ci ]; then ctest --preset "$preset" -j "$jobs"; fi
  ./scripts/run-shuffled.sh "build/$preset" "$jobs"
done
# The thread sanitizer build holds only the tests whose code runs threads: the navigation tiles (built on
# worker threads, prepared beside play), the sweep's worker pool and the window's glyph worker (the
# screenshot tests play the window under Xvfb); the binary they run is built with it too. Without address randomisation, since some kernels map memory where the sanitizer wants its own.
# Warnings are not errors there: GCC 12 reports impossible overflows in the instrumented code.
cmake --preset ci-tsan >/dev/null
cmake --build --preset ci-tsan -j "$jobs"
# The software renderer draws on the calling thread (LP_NUM_THREADS=0): its own worker threads sync in ways
# the sanitizer cannot see into (an uninstrumented driver) and were reported as races on two cores.
LP_NUM_THREADS=0 setarch "$(uname -m)" -R ./scripts/run-shuffled.sh build/ci-tsan "$jobs"
./fuzz/run.sh 30
# The browser build in headless Chromium: the platform services on their own page, then the game's page
# against the native headless run (SKYCROWD_THIRD_PARTY: the Bullet and Recast sources, when the machine
# cannot fetch them).
JOBS=$((jobs < 4 ? jobs : 4)) ./scripts/web-test.sh
