#!/usr/bin/env bash
# Tests the browser build in Debian's Chromium (headless, drawing on the CPU with SwiftShader), driven by
# puppeteer-core: the platform services on a page of their own (tests/web/harness), then the game's page
# (build/web, made by scripts/web.sh) against the native headless run. Installs what it needs: Chromium and
# emscripten from Debian, the node modules of tests/web/package-lock.json (no browser download).
#
#   scripts/web-test.sh [--only NAME] [--services-only] [--third-party DIR]
#
# --third-party DIR is handed to scripts/web.sh: the sources of Bullet and Recast/Detour for a machine
# that cannot fetch them (.ci/run gives ../shared/third_party). JOBS caps the parallelism (default 4).
# Results: build/web-tests/results.json, screenshots in build/web-tests/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-4}
only=()
services_only=0
third_party=${SKYCROWD_THIRD_PARTY:-}
while [ $# -gt 0 ]; do
  case "$1" in
    --only) only+=(--only "$2"); shift 2 ;;
    --services-only) services_only=1; shift ;;
    --third-party) third_party=$2; shift 2 ;;
    *) echo "web-test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

# 1. Chromium and emscripten from Debian.
missing=()
command -v chromium >/dev/null || missing+=(chromium)
command -v em++ >/dev/null || missing+=(emscripten)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# Debian's emscripten looks for its node modules (acorn) where Debian puts them.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# 2. The node modules the lock file pins, kept in the build tree (the source tree stays free of them).
modules=build/web-tests
mkdir -p "$modules"
if ! cmp -s tests/web/package-lock.json "$modules/package-lock.json" || [ ! -d "$modules/node_modules" ]; then
  cp tests/web/package.json tests/web/package-lock.json "$modules/"
  (cd "$modules" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

# 3. The services' own page: engine/platform/web and engine/audio/web with what they stand on (the scene
# and its routines, nothing of the game).
harness=build/web-harness
mkdir -p "$harness/obj" "$harness/include"
# Header-only libraries from copies of their folders: /usr/include itself must not reach emscripten.
for lib in glm nlohmann fmt; do
  [ -d "$harness/include/$lib" ] || cp -r "/usr/include/$lib" "$harness/include/"
done
sources=(tests/web/harness/Harness.cpp engine/platform/web/PageStore.cpp engine/platform/web/TabLock.cpp
         engine/platform/web/PageEvents.cpp engine/platform/web/PageNotice.cpp
         engine/platform/web/BrowserHaptics.cpp engine/platform/web/BrowserTilt.cpp
         engine/platform/web/BrowserServices.cpp engine/audio/web/WebAudioBackend.cpp
         engine/audio/AudioSystem.cpp engine/audio/AudioBackend.cpp engine/audio/AudioClip.cpp
         engine/platform/Platform.cpp engine/platform/Haptics.cpp engine/input/Tilt.cpp
         engine/core/*.cpp engine/routine/*.cpp engine/scene/*.cpp)
# libc++ 14 has coroutines only as <experimental/coroutine>: the page's header brings them into std.
cp -p cmake/web-include/coroutine "$harness/include/coroutine"
flags=(-std=c++20 -O1 -fexceptions -DFMT_HEADER_ONLY -Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter
       -Wno-dollar-in-identifier-extension -Wno-deprecated-experimental-coroutine -I. -isystem "$harness/include")
export EMCC_FLAGS_JOINED="${flags[*]}"  # paths without spaces: split again by xargs' shell
stale=()
objects=()
for src in "${sources[@]}"; do
  obj="$harness/obj/$(echo "$src" | tr / _).o"
  objects+=("$obj")
  dep="${obj%.o}.d"
  # Rebuilt when the source or a header it read (listed by -MMD) is newer than the object.
  if [ ! -f "$obj" ] || [ ! -f "$dep" ] ||
     [ -n "$(find $(sed -e 's/^[^:]*://' -e 's/\\$//' "$dep") -newer "$obj" 2>/dev/null | head -1)" ]; then
    stale+=("$src" "$obj")
  fi
done
if [ ${#stale[@]} -gt 0 ]; then
  printf '%s\0' "${stale[@]}" | xargs -0 -n 2 -P "$jobs" bash -c 'em++ $EMCC_FLAGS_JOINED -MMD -c "$0" -o "$1"'
fi
if [ ! -f "$harness/harness.js" ] || [ -n "$(find "${objects[@]}" tests/web/harness/harness.html -newer "$harness/harness.js" | head -1)" ]; then
  em++ "${objects[@]}" -sEXPORTED_RUNTIME_METHODS=ccall,cwrap -sALLOW_MEMORY_GROWTH=1 -o "$harness/harness.js"
fi
cp tests/web/harness/harness.html "$harness/"

args=(--modules "$modules" --harness "$harness" --out build/web-tests "${only[@]}")

# 4. The game's page and the native run it is compared with.
if [ "$services_only" -eq 0 ]; then
  if [ ! -x scripts/web.sh ]; then
    echo "web-test.sh: scripts/web.sh is missing: the browser build cannot be made, so the game's page is not" >&2
    echo "  tested (the services were; run with --services-only to test only them)." >&2
    node tests/web/run.mjs "${args[@]}" || true
    exit 1
  fi
  # Both builds are brought up to date every time (each does nothing when nothing changed), so the page
  # and the native run it is compared with are of the same sources.
  web_args=()
  [ -n "$third_party" ] && web_args+=(--third-party "$third_party")
  JOBS=$jobs ./scripts/web.sh "${web_args[@]}"
  cmake --preset ci >/dev/null
  cmake --build --preset ci --target skycrowd -j "$jobs"
  args+=(--game build/web --native build/ci/app/skycrowd --content content)
fi

node tests/web/run.mjs "${args[@]}"
