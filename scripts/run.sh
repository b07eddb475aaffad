#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarvex30 in its program folder build/dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
cd build/dist
exec ./Tarvex30 "$@"
