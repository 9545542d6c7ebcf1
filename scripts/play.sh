#!/usr/bin/env bash
# Installs what is needed, builds, and plays: in a window when there is a display ($DISPLAY or
# $WAYLAND_DISPLAY), otherwise headless with a report. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target skycrowd
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/release/app/skycrowd "$@"
fi
echo "play.sh: no display; running headless" >&2
exec ./build/release/app/skycrowd --headless "$@"
