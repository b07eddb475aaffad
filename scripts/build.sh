#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/dist/):
# everything, or only the targets named (scripts/run.sh builds the program alone).
set -euo pipefail
cd "$(dirname "$0")/.."
# TARVEX_JOBS=N builds with N jobs at once; the default is one per core.
jobs=${TARVEX_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build build -j"$jobs" "${targets[@]}"
else
  cmake --build build -j"$jobs"
fi
