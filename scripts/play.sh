#!/usr/bin/env bash
# Installs what is needed, builds, and plays: in a window when there is a display ($DISPLAY or
# $WAYLAND_DISPLAY), otherwise the bot plays the first three levels headless and prints its report.
# Extra arguments go to the game. The set-up and the build write to build/play.log and print one line;
# all of it is shown when they fail.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
log=build/play.log
window=${DISPLAY:-}${WAYLAND_DISPLAY:-}
if [ -n "$window" ]; then
  echo "play.sh: setting up and building (output in $log), then the game opens its window" >&2
else
  echo "play.sh: setting up and building (output in $log); no display, so the bot plays the first three levels headless" >&2
fi
if ! { ./scripts/install-deps.sh &&
       cmake --preset release &&
       cmake --build --preset release -j "$(nproc)" --target skycrowd skycrowd_window; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "play.sh: the set-up or the build failed (above; also in $log)" >&2
  exit 1
fi
if [ -n "$window" ]; then
  exec ./build/release/app/skycrowd "$@"
fi
# A save folder of its own, so the bot starts at level 1 and leaves the player's progress alone.
save=$(mktemp -d)
trap 'rm -rf "$save"' EXIT
./build/release/app/skycrowd --headless --bot --levels 3 --save-dir "$save" "$@"
