#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
# TARVEX_JOBS=N builds and runs the tests with N jobs at once; the default is one per core.
jobs=${TARVEX_JOBS:-$(nproc 2>/dev/null || echo 2)}
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" "$@"
