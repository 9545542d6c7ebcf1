#!/usr/bin/env bash
# Installs what is needed, builds, and plays: in a window when there is a display ($DISPLAY or
# $WAYLAND_DISPLAY), otherwise the bot plays the first three levels headless and prints its report.
# Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target skycrowd skycrowd_window
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/release/app/skycrowd "$@"
fi
echo "play.sh: no display; the bot plays the first three levels headless" >&2
# A save folder of its own, so the bot starts at level 1 and leaves the player's progress alone.
save=$(mktemp -d)
trap 'rm -rf "$save"' EXIT
./build/release/app/skycrowd --headless --bot --levels 3 --save-dir "$save" "$@"
