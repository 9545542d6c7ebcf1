#!/usr/bin/env bash
# Installs what is needed, builds, and plays. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target skycrowd
exec ./build/release/app/skycrowd --headless "$@"
