#!/usr/bin/env bash
# Runs a command on a planted copy of a file: the copy is the file with a sed script applied, and
# a script that changes nothing stops the run, so that no planted case can pass on an unplanted
# file. Nested, it plants in several files before the command.
#   plant_copy.sh <file> <copy> <sed script> <command>...
set -euo pipefail
file=$1 copy=$2 script=$3
shift 3
mkdir -p "$(dirname "$copy")"
sed "$script" "$file" >"$copy"
if cmp -s "$file" "$copy"; then
  echo "plant_copy.sh: the sed script $script changes nothing in $file" >&2
  exit 2
fi
exec "$@"
