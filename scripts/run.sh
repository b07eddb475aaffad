#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests), and starts
# Tarvex30 on the laboratory's data folder: $TARVEX_HOME when set, else
# ${XDG_DATA_HOME:-$HOME/.local/share}/Tarvex30. The data folder lies outside
# build/, so no build step, not even removing build/, touches the register.
# At the first start it is made from the shipped database; data kept in
# build/dist/ by an earlier version of this script is taken along instead.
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
mkdir -p "$data"
if [ ! -e "$data/tarv7.mdb" ]; then
  source="build/shipped/tarv7.mdb"
  if [ -f build/dist/tarv7.mdb ] && ! cmp -s build/dist/tarv7.mdb "$source"; then
    source="build/dist/tarv7.mdb"
    for f in build/dist/*.cfg build/dist/UserChanges.tb2; do
      if [ -f "$f" ] && [ ! -e "$data/$(basename "$f")" ]; then cp -p "$f" "$data/"; fi
    done
    echo "The data kept in build/dist/ by an earlier start is copied to the data folder $data"
  else
    echo "The data folder $data starts from the shipped database"
  fi
  # Copied beside its place and renamed, so a copy cut short never passes for the database.
  cp "$source" "$data/.tarv7.mdb.new"
  mv "$data/.tarv7.mdb.new" "$data/tarv7.mdb"
fi
cd "$data"
TARVEX_HOME="$data" exec "$program" "$@"
