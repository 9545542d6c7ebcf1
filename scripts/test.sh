#!/usr/bin/env bash
# Installs what is needed, builds the plain (warnings as errors) and the sanitizer builds, runs every test:
# in the plain build under ctest (one test per process) and then every test binary once as a whole in
# shuffled order; in the sanitizer build every test binary whole and shuffled.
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
./fuzz/run.sh 30
