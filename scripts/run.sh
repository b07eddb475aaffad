#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests), and starts
# Tarvex30 on the laboratory's data folder: $TARVEX_HOME when set, else
# ${XDG_DATA_HOME:-$HOME/.local/share}/Tarvex30. The data folder lies outside
# build/, so no build step, not even removing build/, touches the register.
# At the first start it is made from the shipped database; data kept in
# build/dist/ by an earlier version of this script is taken along instead
# (scripts/datafolder.sh; its files take the user's umask).
set -euo pipefail
data="${TARVEX_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/Tarvex30}"
# A relative TARVEX_HOME names a folder of the one the script is called in
# (the program runs in the data folder, where a relative path would lead
# elsewhere).
case "$data" in /*) ;; *) data="$PWD/$data" ;; esac
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh Tarvex30
program="$PWD/build/dist/Tarvex30"
scripts/datafolder.sh "$data" build/shipped/tarv7.mdb build/dist
cd "$data"
TARVEX_HOME="$data" exec "$program" "$@"
