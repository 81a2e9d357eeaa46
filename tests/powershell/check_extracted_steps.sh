#!/usr/bin/env bash
# Extracts the workflows' PowerShell steps as the lint job does and checks that each script's
# first line stands at its step's line in the workflow, so that a finding's line is the
# workflow's.
#   check_extracted_steps.sh <node> <parse_powershell.cjs> <out> <workflow>...
set -euo pipefail
node=$1 parser=$2 out=$3
shift 3
rm -rf "$out"
"$node" "$parser" "--extract=$out" "$@"
checked=0
for script in "$out"/*.ps1; do
  name=${script##*/}
  workflow=""
  for candidate; do
    [ "${name#"$(basename "$candidate")".}" = "$name" ] || workflow=$candidate
  done
  number=$(grep -n -m1 . "$script" | cut -d: -f1)
  first=$(sed -n "${number}p" "$script")
  there=$(sed -n "${number}p" "$workflow" | sed 's/^ *//')
  if [[ "$first" != "$there"* ]]; then
    echo "$name: line $number is '$first', where the workflow has '$there'"
    exit 1
  fi
  checked=$((checked + 1))
done
echo "$checked step(s), each at its workflow line"
