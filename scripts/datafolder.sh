#!/usr/bin/env bash
# Makes the laboratory's data folder for scripts/run.sh, when it has no
# database yet:
#   scripts/datafolder.sh DATA SHIPPED_DATABASE [EARLIER_PROGRAM_FOLDER]
# DATA gets a copy of SHIPPED_DATABASE as tarv7.mdb, or, when the earlier
# program folder (build/dist/) holds a database of its own (one the program
# worked on there, unlike the shipped one), that database with the settings
# files kept beside it. A folder that already holds tarv7.mdb is left alone.
#
# What is made here takes the user's umask as any new file does (files 0666,
# folders 0777, less the umask): the content is copied, never the mode, so
# a folder shared by a group (set-group bit, umask 002) gets files the whole
# group may write, the database first (SQLite gives its journal the
# database's own mode).
set -euo pipefail
data="$1"
shipped="$2"
earlier="${3:-}"
mkdir -p "$data"
[ -e "$data/tarv7.mdb" ] && exit 0
source="$shipped"
if [ -n "$earlier" ] && [ -f "$earlier/tarv7.mdb" ] && ! cmp -s "$earlier/tarv7.mdb" "$shipped"; then
  source="$earlier/tarv7.mdb"
  for f in "$earlier"/*.cfg "$earlier"/UserChanges.tb2; do
    if [ -f "$f" ] && [ ! -e "$data/$(basename "$f")" ]; then
      cp --preserve=timestamps --no-preserve=mode,ownership "$f" "$data/"
    fi
  done
  echo "The data kept in $earlier by an earlier start is copied to the data folder $data"
else
  echo "The data folder $data starts from the shipped database"
fi
# Copied beside its place and renamed, so a copy cut short never passes for
# the database; a copy a killed start left goes first, so that the new one
# is made afresh with the user's umask.
rm -f "$data/.tarv7.mdb.new"
cp --no-preserve=mode,ownership "$source" "$data/.tarv7.mdb.new"
mv "$data/.tarv7.mdb.new" "$data/tarv7.mdb"
