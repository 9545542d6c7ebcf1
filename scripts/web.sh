#!/usr/bin/env bash
# Builds the browser page in build/web/: index.html, skycrowd.js, skycrowd.wasm and skycrowd.data (the
# content and the font, preloaded). Installs what it needs from Debian when missing (emscripten, the fonts,
# the header-only libraries): as root, as CI runs, or through sudo.
#
#   scripts/web.sh [--third-party DIR] [--serve] [--port N] [--jobs N]
#
# --third-party DIR: the sources of Bullet and Recast/Detour (DIR/bullet3-3.24, DIR/recastnavigation-e75adf8)
#   for a machine that cannot fetch them (.ci/run gives ../shared/third_party; SKYCROWD_THIRD_PARTY too).
# --serve: then serves build/web on http://127.0.0.1:PORT/ (default 8000) until stopped.
# JOBS (or --jobs) caps the compile jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
third_party=${SKYCROWD_THIRD_PARTY:-}
serve=0
port=8000
jobs=${JOBS:-4}
while [ $# -gt 0 ]; do
  case "$1" in
    --third-party) third_party=$2; shift 2 ;;
    --serve) serve=1; shift ;;
    --port) port=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "web.sh: unknown argument $1 (see the top of scripts/web.sh)" >&2; exit 2 ;;
  esac
done
case "$port" in ''|*[!0-9]*) echo "web.sh: --port: '$port' is not a port number" >&2; exit 2 ;; esac
if [ -n "$third_party" ] && [ ! -d "$third_party" ]; then
  echo "web.sh: --third-party: $third_party is not a folder" >&2
  exit 2
fi

# 1. What the build needs from Debian.
need=()
command -v em++ >/dev/null || need+=(emscripten)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf ] || need+=(fonts-dejavu-core)
[ -d /usr/include/glm ] || need+=(libglm-dev)
[ -d /usr/include/nlohmann ] || need+=(nlohmann-json3-dev)
[ -d /usr/include/fmt ] || need+=(libfmt-dev)
[ -d /usr/include/CLI ] || need+=(libcli11-dev)
[ -f /usr/include/stb/stb_truetype.h ] || need+=(libstb-dev)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # Another install holding the package lock is waited for, not failed on.
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
# Debian's emscripten finds its node modules (acorn) where Debian puts them.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# 2. Configure (once) and build.
args=()
[ -n "$third_party" ] && args+=(-DSKYCROWD_THIRD_PARTY_DIR="$(cd "$third_party" && pwd)")
if [ ! -f build/web-build/build.ninja ] || [ ${#args[@]} -gt 0 ]; then
  cmake --preset web "${args[@]}" >/dev/null
fi
cmake --build --preset web -j "$jobs"

# 3. The page.
mkdir -p build/web
for f in skycrowd.js skycrowd.wasm skycrowd.data; do
  cp build/web-build/app/web/$f build/web/$f
done
cp app/web/index.html build/web/index.html

if [ "$serve" -eq 1 ]; then
  echo "web.sh: serving build/web on http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec python3 -m http.server --bind 127.0.0.1 --directory build/web "$port"
fi
