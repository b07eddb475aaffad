#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarvex30.
#
# The build lays out build/dist/ afresh: it generates the shipped database
# there again whenever its script or generator changes. The laboratory's own
# data therefore lives in a program folder of its own, TARVEX_HOME (by default
# ~/.local/share/Tarvex30): the shipped database and settings are copied there
# once, at the first start, and never again; the program's own files (the
# command-bar layout and the help page) follow each build.
set -euo pipefail
cd "$(dirname "$0")/.."
dist="$PWD/build/dist"
home="${TARVEX_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/Tarvex30}"
mkdir -p "$home"

# What the laboratory keeps: copied into a program folder that has no database
# yet (a first start, or a start after an earlier version ran in build/dist/,
# whose data is taken over before the build can replace it).
take_over() {
  [ -e "$home/tarv7.mdb" ] && return 0
  [ -e "$dist/tarv7.mdb" ] || return 0
  local f
  for f in setari.cfg cale_salvare.cfg coduri.cfg format.cfg unitate.cfg UserChanges.tb2; do
    if [ -e "$dist/$f" ] && [ ! -e "$home/$f" ]; then cp -p "$dist/$f" "$home/$f"; fi
  done
  # The database last, through a temporary name: a half-copied file is never taken for it.
  cp -p "$dist/tarv7.mdb" "$home/tarv7.mdb.part"
  mv "$home/tarv7.mdb.part" "$home/tarv7.mdb"
}

take_over
scripts/deps.sh
scripts/build.sh
take_over

# The program's own files follow the build.
cp "$dist/tarvex.tb2" "$home/tarvex.tb2"
mkdir -p "$home/help"
cp -R "$dist/help/." "$home/help/"

cd "$home"
TARVEX_HOME="$home" exec "$dist/Tarvex30" "$@"
