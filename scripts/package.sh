#!/usr/bin/env bash
# Builds the Debian package build/package/skycrowd_<version>_<arch>.deb (a Release build installed under
# /usr, no tests or benchmarks). Install it with: sudo apt-get install ./build/package/skycrowd_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
(cd build/package && cpack -G DEB >/dev/null)
ls build/package/skycrowd_*.deb
