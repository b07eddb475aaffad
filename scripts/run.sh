#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarvex30 in its program folder
# build/dist/. The build lays out the shipped database there only when the
# folder has none, so the laboratory's data survives every later build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
cd build/dist
exec ./Tarvex30 "$@"
